#include "platform/services/tcp_reachability.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <charconv>

namespace Platform {

namespace asio = boost::asio;
using asio::ip::tcp;

std::optional<HostPort> HostPort::Parse(std::string_view address) {
    std::uint16_t defaultPort = 0;
    for (auto [scheme, port] : {std::pair{std::string_view("http://"), 80},
                                std::pair{std::string_view("https://"), 443}}) {
        if (address.substr(0, scheme.size()) == scheme) {
            address.remove_prefix(scheme.size());
            address = address.substr(0, address.find_first_of("/?#"));
            defaultPort = static_cast<std::uint16_t>(port);
        }
    }
    HostPort result;
    std::string_view rest;
    if (!address.empty() && address.front() == '[') {
        auto close = address.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        result.host = std::string(address.substr(1, close - 1));
        rest = address.substr(close + 1);
    } else {
        auto colon = address.find(':');
        result.host = std::string(address.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : address.substr(colon);
    }
    if (result.host.empty()) return std::nullopt;
    if (rest.empty()) {
        if (defaultPort == 0) return std::nullopt;
        result.port = defaultPort;
        return result;
    }
    if (rest.front() != ':' || rest.size() < 2) return std::nullopt;
    rest.remove_prefix(1);
    unsigned port = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), port);
    if (error != std::errc() || end != rest.data() + rest.size() || port == 0 || port > 65535)
        return std::nullopt;
    result.port = static_cast<std::uint16_t>(port);
    return result;
}

bool ProbeTcp(const HostPort& address, std::chrono::milliseconds timeout) {
    asio::io_context io;
    tcp::resolver resolver(io);
    tcp::socket socket(io);
    bool connected = false;
    resolver.async_resolve(
        address.host, std::to_string(address.port),
        [&](const boost::system::error_code& ec, const tcp::resolver::results_type& results) {
            if (ec) return;
            asio::async_connect(socket, results,
                                [&](const boost::system::error_code& connectError,
                                    const tcp::endpoint&) { connected = !connectError; });
        });
    io.run_for(timeout);
    // Anything still pending is abandoned with the io_context.
    return connected;
}

TcpReachability::TcpReachability(HostPort address, Options options)
    : _address(std::move(address)), _options(options), _worker([this] { Run(); }) {}

TcpReachability::~TcpReachability() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    _worker.join();
}

bool TcpReachability::IsReachable() const {
    if (_checks.load() == 0) {
        std::unique_lock lock(_mutex);
        _answered.wait_for(lock, _options.timeout + std::chrono::milliseconds(500),
                           [this] { return _checks.load() > 0 || _stopping; });
    }
    return _reachable.load();
}

void TcpReachability::Run() {
    std::unique_lock lock(_mutex);
    while (!_stopping) {
        lock.unlock();
        _reachable.store(ProbeTcp(_address, _options.timeout));
        lock.lock();
        ++_checks;
        _answered.notify_all();
        _wake.wait_for(lock, _options.interval, [this] { return _stopping; });
    }
}

}  // namespace Platform
