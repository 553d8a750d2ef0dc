#pragma once
// The hand-over from the HTTP side to the realtime service: an HTTP session that reads a
// WebSocket upgrade request for /v1/realtime passes its stream and the request (not yet
// answered) to this handler and stops using them. Called on the session's strand; the
// handler owns the stream from then on and answers the upgrade itself; `place` is the
// connection's place under the connection limits, to be held until the socket closes.
#include <functional>
#include <memory>

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

namespace Server {

using WebSocketUpgradeHandler =
    std::function<void(boost::beast::tcp_stream&& stream,
                       boost::beast::http::request<boost::beast::http::string_body>&& request,
                       std::shared_ptr<void> place)>;

}  // namespace Server
