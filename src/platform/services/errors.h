#pragma once
// The game's error types. Calls made in the wrong state throw these with fixed English
// messages; asynchronous failures travel as error values in completions instead.
#include <stdexcept>
#include <string>

// A call that is not valid in the object's current state.
class InvalidOperationError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// An operation that this build deliberately does not offer.
class NotImplementedError : public std::logic_error {
public:
    explicit NotImplementedError(const std::string& what = "The method or operation is not implemented.")
        : std::logic_error(what) {}
};

// A required reference that was empty.
class NullReferenceError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};
