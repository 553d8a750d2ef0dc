#pragma once
// The request and response types of the HTTP side, and the handler that answers requests.
#include <functional>
#include <string>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

namespace Server {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

// Delivers a request's response; may be called from any thread, exactly once.
using Respond = std::function<void(HttpResponse&&)>;
// Answers a request, now or later (the API hands database work to its own threads).
// clientAddress: the peer's IP address, for limits per address.
using RequestHandler =
    std::function<void(HttpRequest&& request, Respond respond, const std::string& clientAddress)>;

// The limits every request is held to before it reaches a handler.
inline constexpr std::size_t MAX_BODY_BYTES = 64 * 1024;
inline constexpr std::size_t MAX_HEADER_BYTES = 8 * 1024;

}  // namespace Server
