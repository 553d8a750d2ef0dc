#include "server/http/http_session.h"

#include <array>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "server/http/error_response.h"

namespace Server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

namespace {

constexpr std::string_view REALTIME_PATH = "/v1/realtime";

std::string_view PathOf(std::string_view target) {
    return target.substr(0, target.find('?'));
}

}  // namespace

HttpSession::HttpSession(net::ip::tcp::socket&& socket,
                         std::shared_ptr<const SessionContext> context, ConnectionLimits::Place place,
                         std::string refusal)
    : _stream(std::move(socket)), _context(std::move(context)), _place(std::move(place)), _refusal(std::move(refusal)) {
    beast::error_code ignored;
    _address = _stream.socket().remote_endpoint(ignored).address().to_string();
}

void HttpSession::Run() {
    net::dispatch(_stream.get_executor(), [self = shared_from_this()] { self->ReadHeader(); });
}

void HttpSession::Stop() {
    net::post(_stream.get_executor(), [self = shared_from_this()] {
        self->_stopping = true;
        // Idle: closing the socket ends the pending read, which ends the session.
        beast::error_code ignored;
        if (!self->_busy) self->_stream.socket().close(ignored);
    });
}

void HttpSession::ReadHeader() {
    if (_stopping) return CloseNow();
    _parser.emplace();
    _parser->header_limit(static_cast<std::uint32_t>(MAX_HEADER_BYTES));
    _parser->body_limit(MAX_BODY_BYTES);
    // A connection over a limit gets a moment only: its place is one of a few.
    _stream.expires_after(_refusal.empty() ? _context->ReadTimeout : std::chrono::seconds(2));
    AwaitHeaderEnd();
}

namespace {

// Where the header ends (after its blank line), or npos.
std::size_t HeaderEnd(std::string_view data) {
    for (std::size_t i = data.find('\n'); i != std::string_view::npos; i = data.find('\n', i + 1)) {
        if (i + 1 < data.size() && data[i + 1] == '\n') return i + 2;
        if (i + 2 < data.size() && data[i + 1] == '\r' && data[i + 2] == '\n') return i + 3;
    }
    return std::string_view::npos;
}

// A line of the header that begins with a space or a tab continues the one before it (an
// obsolete folding that no client of ours sends, and one way to hide a header).
bool HasFoldedLine(std::string_view header) {
    for (std::size_t i = header.find('\n'); i != std::string_view::npos && i + 1 < header.size();
         i = header.find('\n', i + 1))
        if (header[i + 1] == ' ' || header[i + 1] == '\t') return true;
    return false;
}

}  // namespace

void HttpSession::AwaitHeaderEnd() {
    const auto* bytes = static_cast<const char*>(_buffer.data().data());
    const std::string_view data(bytes, _buffer.size());
    const std::size_t end = HeaderEnd(data);
    if (end != std::string_view::npos || data.size() > MAX_HEADER_BYTES) {
        if (end != std::string_view::npos && end <= MAX_HEADER_BYTES && HasFoldedLine(data.substr(0, end)))
            return Refuse(http::status::bad_request, "A folded header line is not accepted");
        http::async_read_header(_stream, _buffer, *_parser,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                    self->OnHeader(ec);
                                });
        return;
    }
    _stream.async_read_some(_buffer.prepare(4096),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                self->_buffer.commit(n);
                                if (ec) {
                                    // Nothing complete arrived: the parser says what it makes of it.
                                    if (ec == net::error::eof && self->_buffer.size() > 0)
                                        return self->Refuse(http::status::bad_request, "Malformed HTTP request");
                                    return self->OnHeader(ec);
                                }
                                self->AwaitHeaderEnd();
                            });
}

std::string HttpSession::FramingProblem() const {
    const auto& request = _parser->get();
    // Only a single "chunked" is understood; anything else would leave the body's end to guess.
    const auto encodings = request.equal_range(http::field::transfer_encoding);
    const auto count = std::distance(encodings.first, encodings.second);
    if (count > 1) return "Transfer-Encoding is given more than once";
    if (count == 1) {
        std::string_view value = encodings.first->value();
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        if (!beast::iequals(value, "chunked")) return "Only Transfer-Encoding: chunked is accepted";
    }
    return {};
}

namespace {

// A Sec-WebSocket-Key must be 16 bytes in base64: 22 digits, the last holding 2 bits, and "==".
bool IsWebSocketKey(std::string_view key) {
    static constexpr std::string_view digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (key.size() != 24 || key.substr(22) != "==") return false;
    for (std::size_t i = 0; i < 22; ++i)
        if (digits.find(key[i]) == std::string_view::npos) return false;
    return std::string_view("AQgw").find(key[21]) != std::string_view::npos;
}

}  // namespace

bool HttpSession::RefuseBadUpgrade() {
    const auto& request = _parser->get();
    if (request[http::field::sec_websocket_version] != "13") {
        HttpResponse response = ErrorResponse(http::status::upgrade_required,
                                              "This service speaks WebSocket version 13", request.version(), false);
        response.set(http::field::sec_websocket_version, "13");
        Refuse(std::move(response));
        return true;
    }
    if (!IsWebSocketKey(request[http::field::sec_websocket_key])) {
        Refuse(http::status::bad_request, "Sec-WebSocket-Key must be 16 bytes in base64");
        return true;
    }
    return false;
}

void HttpSession::OnHeader(beast::error_code ec) {
    // The parser compares a Content-Length with the body limit as soon as it reads it.
    if (ec == http::error::body_limit)
        return RefuseTooLarge();
    if (ec == http::error::header_limit)
        return Refuse(http::status::request_header_fields_too_large,
                      "The request header is larger than " + std::to_string(MAX_HEADER_BYTES) +
                          " bytes");
    if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
        ec == net::error::operation_aborted || ec == net::error::connection_reset ||
        ec == net::error::eof)
        return CloseNow();
    if (ec) return Refuse(http::status::bad_request, "Malformed HTTP request");

    auto& request = _parser->get();
    _busy = true;
    _logLine = RequestLogLine{std::string(request.method_string()),
                              LoggablePath(request.target()), 0,
                              std::chrono::steady_clock::now()};

    if (!_refusal.empty()) {
        // Over a connection limit: the reachability probe still gets its answer.
        const bool health = request.method() == http::verb::get && PathOf(request.target()) == "/v1/health" &&
                            !beast::websocket::is_upgrade(request);
        if (!health) return Refuse(http::status::service_unavailable, _refusal);
        _stopping = true;  // answered, then closed
    }

    if (_context->Limiter) {
        if (!_context->Limiter->Admit(_address))
            return Refuse(http::status::too_many_requests,
                          "Too many requests from this address: slow down");
    }

    if (auto problem = FramingProblem(); !problem.empty()) return Refuse(http::status::bad_request, problem);

    if (beast::websocket::is_upgrade(request)) {
        if (PathOf(request.target()) != REALTIME_PATH || !_context->Upgrade)
            return Refuse(http::status::not_found, "No WebSocket service at this path");
        if (RefuseBadUpgrade()) return;
        // The realtime service owns the connection from here on, timeouts included.
        _logLine.Status = 101;
        if (_context->Log) _context->Log(_logLine);
        _stream.expires_never();
        _context->Upgrade(std::move(_stream), _parser->release(), std::move(_place));
        return;
    }

    // Refused before a byte of the body is read.
    if (auto length = _parser->content_length(); length && *length > MAX_BODY_BYTES)
        return RefuseTooLarge();

    auto readBody = [self = shared_from_this()] {
        http::async_read(self->_stream, self->_buffer, *self->_parser,
                         [self](beast::error_code ec, std::size_t) { self->OnBody(ec); });
    };
    if (beast::iequals(request[http::field::expect], "100-continue")) {
        // Clients that ask first (curl does for larger bodies) would otherwise wait a second.
        auto proceed = std::make_shared<http::response<http::empty_body>>(
            http::status::continue_, request.version());
        http::async_write(_stream, *proceed,
                          [self = shared_from_this(), proceed, readBody](beast::error_code ec,
                                                                         std::size_t) {
                              if (ec) return self->CloseNow();
                              readBody();
                          });
        return;
    }
    readBody();
}

void HttpSession::OnBody(beast::error_code ec) {
    if (ec == http::error::body_limit)
        return RefuseTooLarge();
    if (ec == beast::error::timeout || ec == net::error::operation_aborted ||
        ec == net::error::connection_reset || ec == net::error::eof ||
        ec == http::error::end_of_stream || ec == http::error::partial_message)
        return CloseNow();
    if (ec) return Refuse(http::status::bad_request, "Malformed HTTP request");
    Dispatch();
}

void HttpSession::Dispatch() {
    HttpRequest request = _parser->release();
    unsigned version = request.version();
    bool keepAlive = request.keep_alive();
    // The executor must not run out of work while a handler thread still owes the answer.
    auto work = std::make_shared<net::executor_work_guard<beast::tcp_stream::executor_type>>(
        _stream.get_executor());
    Respond respond = [self = shared_from_this(), work](HttpResponse&& response) {
        net::post(self->_stream.get_executor(),
                  [self, response = std::make_shared<HttpResponse>(std::move(response))] {
                      self->Write(std::move(*response));
                  });
        work->reset();
    };
    try {
        _context->Handler(std::move(request), respond, _address);
    } catch (const std::exception&) {
        respond(ErrorResponse(http::status::internal_server_error, "The server failed",
                              version, keepAlive));
    }
}

void HttpSession::Write(HttpResponse&& response) {
    if (_stopping) response.keep_alive(false);
    _logLine.Status = response.result_int();
    if (_context->Log) _context->Log(_logLine);
    _response.emplace(std::move(response));
    bool close = !_response->keep_alive();
    _stream.expires_after(_context->ReadTimeout);
    http::async_write(_stream, *_response,
                      [self = shared_from_this(), close](beast::error_code ec, std::size_t) {
                          self->OnWrite(close, ec);
                      });
}

void HttpSession::OnWrite(bool close, beast::error_code ec) {
    _busy = false;
    _response.reset();
    if (ec || close) return CloseNow();
    ReadHeader();
}

void HttpSession::Refuse(http::status status, const std::string& message) {
    const bool headerRead = _parser && _parser->is_header_done();
    Refuse(ErrorResponse(status, message, headerRead ? _parser->get().version() : 11, false));
}

void HttpSession::Refuse(HttpResponse&& response) {
    bool headerRead = _parser && _parser->is_header_done();
    if (!_busy) {
        _logLine = headerRead ? RequestLogLine{std::string(_parser->get().method_string()),
                                               LoggablePath(_parser->get().target()), 0, {}}
                              : RequestLogLine{"-", "-", 0, {}};
        _logLine.Started = std::chrono::steady_clock::now();
    }
    _busy = true;
    response.keep_alive(false);
    Write(std::move(response));
}

void HttpSession::RefuseTooLarge() {
    Refuse(http::status::payload_too_large,
           "The request body is larger than " + std::to_string(MAX_BODY_BYTES) + " bytes");
}

void HttpSession::CloseNow() {
    if (_closing) return;
    _closing = true;
    beast::error_code ec;
    _stream.socket().shutdown(net::ip::tcp::socket::shutdown_send, ec);
    // Let what the client still sends (a refused body) drain for a moment, so that closing
    // with unread bytes does not reset the connection before the answer is read.
    auto sink = std::make_shared<std::array<char, 4096>>();
    _stream.expires_after(std::chrono::seconds(2));
    struct Drain {
        std::shared_ptr<HttpSession> self;
        std::shared_ptr<std::array<char, 4096>> sink;
        std::size_t left;
        void operator()(beast::error_code ec, std::size_t n) {
            if (ec || n >= left) {
                beast::error_code ignored;
                self->_stream.socket().close(ignored);
                return;
            }
            left -= n;
            self->_stream.async_read_some(net::buffer(*sink), std::move(*this));
        }
    };
    _stream.async_read_some(net::buffer(*sink), Drain{shared_from_this(), sink, 1 << 20});
}

}  // namespace Server
