#pragma once
// A tiny HTTP server on 127.0.0.1 (a port the system picks) for the client tests. Each
// connection is answered by the handler on the server's own thread; the server stops and
// joins in its destructor.
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <functional>
#include <thread>

class LocalHttpServer {
public:
    using Request = boost::beast::http::request<boost::beast::http::string_body>;
    using Response = boost::beast::http::response<boost::beast::http::string_body>;
    using Handler = std::function<Response(const Request&)>;

    explicit LocalHttpServer(Handler handler)
        : _handler(std::move(handler)),
          _acceptor(_io, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
        Accept();
        _thread = std::thread([this] { _io.run(); });
    }
    ~LocalHttpServer() {
        _io.stop();
        _thread.join();
    }

    unsigned short Port() const { return _acceptor.local_endpoint().port(); }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(Port()) + path;
    }

private:
    void Accept() {
        _acceptor.async_accept(
            [this](boost::system::error_code ec, boost::asio::ip::tcp::socket socket) {
                if (ec) return;
                Serve(std::move(socket));
                Accept();
            });
    }

    // Synchronous on the server thread: the tests send one request at a time.
    void Serve(boost::asio::ip::tcp::socket socket) {
        namespace http = boost::beast::http;
        boost::beast::flat_buffer buffer;
        Request request;
        boost::system::error_code ec;
        http::read(socket, buffer, request, ec);
        if (ec) return;
        Response response = _handler(request);
        response.prepare_payload();
        http::write(socket, response, ec);
        socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
    }

    Handler _handler;
    boost::asio::io_context _io;
    boost::asio::ip::tcp::acceptor _acceptor;
    std::thread _thread;
};
