#pragma once
// One HTTP/1.1 connection: reads requests one after another (keep-alive), refuses oversized
// ones before their body is read, hands WebSocket upgrades for /v1/realtime to the realtime
// service, passes every other request to the request handler and writes its answer, and logs
// one line per request. Keeps itself alive through its pending operations; all its work runs
// on its own strand.
#include <chrono>
#include <memory>
#include <optional>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>

#include "server/http/connection_limits.h"
#include "server/http/http_types.h"
#include "server/http/rate_limiter.h"
#include "server/http/request_log.h"
#include "server/http/websocket_upgrade.h"

namespace Server {

// What every session of one listener shares; fixed before the listener runs.
struct SessionContext {
    RequestHandler Handler;
    WebSocketUpgradeHandler Upgrade;  // empty: upgrades answer 404
    RequestLog Log;
    std::shared_ptr<RateLimiter> Limiter;  // none: no limit
    std::shared_ptr<ConnectionLimits> Connections;  // none: no limit
    std::chrono::seconds ReadTimeout{30};
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    // refusal: not empty for a connection over a connection limit, which is answered 503
    // with it (only /v1/health is served) and closed.
    HttpSession(boost::asio::ip::tcp::socket&& socket,
                std::shared_ptr<const SessionContext> context, ConnectionLimits::Place place = nullptr,
                std::string refusal = {});

    void Run();
    // For shutdown: an idle connection closes now, a busy one after its answer is written.
    void Stop();

private:
    void ReadHeader();
    // Reads until the header's end is in the buffer, so that its raw lines can be checked
    // (the parser would quietly join a folded line), then lets the parser read it.
    void AwaitHeaderEnd();
    void OnHeader(boost::beast::error_code ec);
    // A framing problem the parser lets through; empty when the header is fine.
    std::string FramingProblem() const;
    // A WebSocket upgrade that cannot be accepted answers here (true when it did).
    bool RefuseBadUpgrade();
    void OnBody(boost::beast::error_code ec);
    void Dispatch();
    void Write(HttpResponse&& response);
    void OnWrite(bool close, boost::beast::error_code ec);
    // Answers an error found before the handler ran, then closes the connection.
    void Refuse(boost::beast::http::status status, const std::string& message);
    void Refuse(HttpResponse&& response);
    void RefuseTooLarge();
    void CloseNow();

    boost::beast::tcp_stream _stream;
    boost::beast::flat_buffer _buffer;
    std::shared_ptr<const SessionContext> _context;
    ConnectionLimits::Place _place;
    std::string _refusal;
    std::string _address;  // the client's IP address
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> _parser;
    std::optional<HttpResponse> _response;  // the answer being written
    RequestLogLine _logLine;
    bool _busy = false;      // a request is past its header and not yet answered
    bool _stopping = false;  // close after the answer in flight
    bool _closing = false;
};

}  // namespace Server
