#pragma once
// A data asset that cannot be used: missing, not JSON, or a field that is absent, of the
// wrong type or out of range. Thrown at load so a bad asset never reaches a running match;
// the message names the file and the field path (with entry indexes), e.g.
//   CoinsItemsScriptable.json: field "_coinItems[2]._value": expected a number, found string
#include <stdexcept>
#include <string>

namespace Content {

class ContentError : public std::runtime_error {
public:
    ContentError(std::string file, std::string field, const std::string& problem);

    const std::string& File() const { return _file; }
    // The JSON path of the offending value; empty when the file as a whole is at fault.
    const std::string& Field() const { return _field; }

private:
    std::string _file;
    std::string _field;
};

}  // namespace Content
