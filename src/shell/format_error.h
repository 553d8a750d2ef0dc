#pragma once
// Stored or received text that is not in the expected form (for example a number that is
// not a decimal integer).
#include <stdexcept>

class FormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};
