#pragma once
// Where a Redis server is: `redis://[:password@]host[:port][/db]` for TCP, or
// `unix:///path/to/socket[?db=N]` (also `redis+unix://`) for a local socket.
#include <optional>
#include <string>
#include <string_view>

namespace Redis {

struct RedisAddress {
    std::string host;        // empty for a Unix socket
    int port = 6379;
    std::string socketPath;  // set for a Unix socket
    std::string password;
    int database = 0;

    // Empty (with *error set) when the text is not one of the two forms.
    static std::optional<RedisAddress> Parse(std::string_view uri, std::string* error);
    // For messages: the address without the password.
    std::string Describe() const;
};

}  // namespace Redis
