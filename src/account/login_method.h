#pragma once
// How the current or last login was made; kept in the preference store as a 32-bit integer.
#include <cstdint>

namespace Auth {

enum class LoginMethod : std::int32_t {
    None = 0,      // logged out, or never logged in
    Offline = 1,   // the last login ended in offline mode
    Guest = 2,     // guest login by device identifier
    Facebook = 3,  // social login; nothing stores it yet
};

}  // namespace Auth
