#pragma once
// Reading the parts of an API request: path segments and query parameters (percent-decoded),
// the bearer ticket, and typed fields of a JSON body. Every failure is a RequestError whose
// message says what was wrong, answered as 400.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace Server {

struct RequestError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Decodes %XX escapes (and '+' as a space when `plusIsSpace`); none on a broken escape.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace);

// The decoded segments of a path ("/v1/accounts/A%20B" -> {"v1", "accounts", "A B"}).
std::vector<std::string> PathSegments(std::string_view path);

class QueryParameters {
public:
    explicit QueryParameters(std::string_view query);

    std::optional<std::string> Text(const std::string& name) const;
    // A whole number in [minimum, maximum]; `fallback` when absent.
    std::int32_t Integer(const std::string& name, std::int32_t fallback, std::int32_t minimum,
                         std::int32_t maximum) const;
    // "true" or "false"; `fallback` when absent.
    bool Flag(const std::string& name, bool fallback) const;
    // A comma-separated list whose items must each be one of `allowed`.
    std::vector<std::string> List(const std::string& name,
                                  const std::vector<std::string>& allowed) const;

private:
    std::map<std::string, std::string> _values;
};

// The ticket of "Authorization: Bearer TICKET"; empty when the header is absent or not of
// that form.
std::string BearerTicket(std::string_view authorization);

// The body as a JSON object.
nlohmann::json JsonObjectBody(const std::string& body);
std::string TextField(const nlohmann::json& object, const char* name);
bool FlagField(const nlohmann::json& object, const char* name, bool fallback);
std::int32_t Int32Field(const nlohmann::json& object, const char* name);

}  // namespace Server
