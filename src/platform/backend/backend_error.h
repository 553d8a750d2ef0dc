#pragma once
// How every game backend call reports its outcome. A call's completion receives one
// BackendResult: Error is empty on success (then Value holds the answer) and set on failure
// (then Value is default-constructed and must not be used). Calls that answer nothing but
// success carry BackendDone.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace Platform {

// What kind of failure; the message is for people, the code is for code (and maps onto the
// HTTP status of the network client).
enum class BackendErrorCode : std::int32_t {
    ServiceError = 0,    // the service failed or could not be reached
    NotLoggedIn = 1,     // no session, or the session is no longer valid
    AccessDenied = 2,    // the session's account may not touch the data asked for
    InvalidRequest = 3,  // a value broke the service's limits
    NotFound = 4,        // no such account
};

// An error answer of the game backend, with a message text fit for the log.
struct BackendError {
    BackendErrorCode Code = BackendErrorCode::ServiceError;
    std::string Message;
};

// The answer of a call that has no other content than success.
struct BackendDone {};

template <class T>
struct BackendResult {
    std::optional<BackendError> Error;
    T Value{};

    bool Ok() const { return !Error.has_value(); }

    static BackendResult Success(T value) { return BackendResult{std::nullopt, std::move(value)}; }
    static BackendResult Failure(BackendError error) {
        return BackendResult{std::move(error), T{}};
    }
    static BackendResult Failure(BackendErrorCode code, std::string message) {
        return Failure(BackendError{code, std::move(message)});
    }
};

// A completion; may be empty when the caller does not need the answer.
template <class T>
using BackendCallback = std::function<void(const BackendResult<T>&)>;

}  // namespace Platform
