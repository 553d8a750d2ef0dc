/*
 * Turns the text of a Redis address into a RedisAddress and back into a printable form. Parse
 * picks a parser by the scheme prefix and passes it the rest of the text; the parser fills one
 * local address, which reaches the caller only if every part was accepted. Parts left out keep the
 * struct's defaults.
 */
#include "server/redis/redis_address.h"

#include <charconv>

namespace Redis {
namespace {

// The whole text must be one decimal number: from_chars reports empty or overflowing input, and
// the end check rejects leftovers such as "12x". *out changes only on success.
bool ReadNumber(std::string_view text, int low, int high, int* out) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return false;
    *out = value;
    return true;
}

// Returns false in every case, so a parser can report and leave in one statement; error may be
// null.
bool Fail(std::string* error, std::string_view why) {
    if (error) error->assign(why);
    return false;
}

bool ParseUnix(std::string_view rest, RedisAddress* address, std::string* error) {
    auto query = rest.find('?');
    // Without a '?', query is npos and substr takes the whole rest.
    address->socketPath = std::string(rest.substr(0, query));
    if (address->socketPath.empty() || address->socketPath.front() != '/')
        return Fail(error, "a Unix socket address needs an absolute path: unix:///path");
    if (query == std::string_view::npos) return true;
    std::string_view option = rest.substr(query + 1);
    if (option.substr(0, 3) != "db=" || !ReadNumber(option.substr(3), 0, 15, &address->database))
        return Fail(error, "the only option of a Unix socket address is db=0..15");
    return true;
}

bool ParseTcp(std::string_view rest, RedisAddress* address, std::string* error) {
    auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    if (slash != std::string_view::npos) {
        std::string_view db = rest.substr(slash + 1);
        // A bare trailing slash, as in "host/", is accepted and leaves database 0.
        if (!db.empty() && !ReadNumber(db, 0, 15, &address->database))
            return Fail(error, "the database after the host must be 0..15");
    }
    // The last '@' ends the password and the first ':' starts it, so it may hold both characters:
    // ":a@b:c@host:7000" gives password "a@b:c" and leaves "host:7000".
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
        std::string_view user = authority.substr(0, at);
        auto colon = user.find(':');
        if (colon == std::string_view::npos) return Fail(error, "a password is written :password@");
        address->password = std::string(user.substr(colon + 1));
        authority = authority.substr(at + 1);
    }
    auto colon = authority.rfind(':');
    address->host = std::string(authority.substr(0, colon));
    // With no colon the default port stays; "host:" fails, since an empty number does not read.
    if (colon != std::string_view::npos &&
        !ReadNumber(authority.substr(colon + 1), 1, 65535, &address->port))
        return Fail(error, "the port must be 1..65535");
    if (address->host.empty()) return Fail(error, "no host in the Redis address");
    return true;
}

}  // namespace

std::optional<RedisAddress> RedisAddress::Parse(std::string_view uri, std::string* error) {
    RedisAddress address;
    bool ok = false;
    if (uri.starts_with("unix://"))
        ok = ParseUnix(uri.substr(7), &address, error);
    else if (uri.starts_with("redis+unix://"))
        ok = ParseUnix(uri.substr(13), &address, error);
    else if (uri.starts_with("redis://"))
        ok = ParseTcp(uri.substr(8), &address, error);
    else
        Fail(error, "a Redis address starts with redis:// or unix://");
    if (!ok) return std::nullopt;
    return address;
}

std::string RedisAddress::Describe() const {
    std::string text;
    if (!socketPath.empty()) {
        text.append("unix://").append(socketPath);
    } else {
        text.append("redis://").append(host).append(":").append(std::to_string(port));
    }
    if (database != 0) text.append(" db ").append(std::to_string(database));
    return text;
}

}  // namespace Redis
