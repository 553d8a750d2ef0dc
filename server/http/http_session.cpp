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
                         std::shared_ptr<const SessionContext> context)
    : _stream(std::move(socket)), _context(std::move(context)) {}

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
    _stream.expires_after(_context->ReadTimeout);
    http::async_read_header(_stream, _buffer, *_parser,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                self->OnHeader(ec);
                            });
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

    if (_context->Limiter) {
        beast::error_code ignored;
        auto remote = _stream.socket().remote_endpoint(ignored);
        if (!_context->Limiter->Admit(remote.address().to_string()))
            return Refuse(http::status::too_many_requests,
                          "Too many requests from this address: slow down");
    }

    if (beast::websocket::is_upgrade(request)) {
        if (PathOf(request.target()) != REALTIME_PATH || !_context->Upgrade)
            return Refuse(http::status::not_found, "No WebSocket service at this path");
        // The realtime service owns the connection from here on, timeouts included.
        _logLine.Status = 101;
        if (_context->Log) _context->Log(_logLine);
        _stream.expires_never();
        _context->Upgrade(std::move(_stream), _parser->release());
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
        _context->Handler(std::move(request), respond);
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
    bool headerRead = _parser && _parser->is_header_done();
    if (!_busy) {
        _logLine = headerRead ? RequestLogLine{std::string(_parser->get().method_string()),
                                               LoggablePath(_parser->get().target()), 0, {}}
                              : RequestLogLine{"-", "-", 0, {}};
        _logLine.Started = std::chrono::steady_clock::now();
    }
    unsigned version = headerRead ? _parser->get().version() : 11;
    _busy = true;
    Write(ErrorResponse(status, message, version, false));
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
