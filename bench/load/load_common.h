#pragma once
// Shared by the load programs: the command line and the loopback-only target check, a
// blocking HTTP/1.1 keep-alive connection for one simulated client with the device login,
// and latency figures.
#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "cli/command_line.h"

namespace Load {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

struct Target {
    std::string host;
    std::string port;
    tcp::endpoint endpoint;
};

// "HOST:PORT" resolved to an endpoint on 127.0.0.0/8 or ::1; anything else is refused, so
// the load never reaches another machine.
inline std::optional<Target> ResolveLoopback(const std::string& address, std::string& error) {
    const auto colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == address.size()) {
        error = "expected HOST:PORT, not \"" + address + "\"";
        return std::nullopt;
    }
    Target target;
    target.host = address.substr(0, colon);
    target.port = address.substr(colon + 1);
    if (target.host.size() > 2 && target.host.front() == '[' && target.host.back() == ']')
        target.host = target.host.substr(1, target.host.size() - 2);
    asio::io_context io;
    tcp::resolver resolver(io);
    boost::system::error_code ec;
    auto results = resolver.resolve(target.host, target.port, ec);
    if (ec || results.empty()) {
        error = "cannot resolve " + address + ": " + ec.message();
        return std::nullopt;
    }
    for (const auto& result : results) {
        if (!result.endpoint().address().is_loopback()) {
            error = address + " is not a loopback address; the load programs only go to " +
                    "127.0.0.0/8 or [::1]";
            return std::nullopt;
        }
    }
    target.endpoint = results.begin()->endpoint();
    return target;
}

// One client's keep-alive connection; reconnects when the server closed it.
class Connection {
public:
    explicit Connection(const Target& target) : _target(target), _socket(_io) {}

    struct Answer {
        int status = 0;  // 0: no answer (the error says why)
        std::string body;
        std::string error;
    };

    Answer Send(http::verb method, const std::string& target, const std::string& body,
                const std::string& ticket) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            boost::system::error_code ec;
            if (!_socket.is_open()) {
                _socket.connect(_target.endpoint, ec);
                if (ec) return {0, {}, "connect: " + ec.message()};
                _socket.set_option(tcp::no_delay(true));
            }
            http::request<http::string_body> request{method, target, 11};
            request.set(http::field::host, _target.host);
            request.keep_alive(true);
            if (!ticket.empty()) request.set(http::field::authorization, "Bearer " + ticket);
            if (!body.empty()) {
                request.set(http::field::content_type, "application/json");
                request.body() = body;
            }
            request.prepare_payload();
            http::write(_socket, request, ec);
            if (!ec) {
                http::response<http::string_body> response;
                http::read(_socket, _buffer, response, ec);
                if (!ec) {
                    if (!response.keep_alive()) Close();
                    return {int(response.result_int()), std::move(response.body()), {}};
                }
            }
            Close();
            // A kept-alive connection the server dropped: one fresh try.
            if (attempt == 1) return {0, {}, ec.message()};
        }
        return {0, {}, "unreachable"};
    }

    void Close() {
        boost::system::error_code ignored;
        _socket.shutdown(tcp::socket::shutdown_both, ignored);
        _socket.close(ignored);
        _buffer.clear();
    }

private:
    Target _target;
    asio::io_context _io;
    tcp::socket _socket;
    beast::flat_buffer _buffer;
};

// A new account for the device: the answer, and its body parsed (discarded when not JSON).
struct DeviceLogin {
    Connection::Answer answer;
    nlohmann::json body;
};
inline DeviceLogin LogInNewDevice(Connection& connection, const std::string& device) {
    DeviceLogin login;
    login.answer =
        connection.Send(http::verb::post, "/v1/login/device",
                        nlohmann::json{{"device_id", device}, {"create_account", true}}.dump(), "");
    login.body = nlohmann::json::parse(login.answer.body, nullptr, false);
    return login;
}

// Latencies in microseconds.
struct Latencies {
    std::vector<std::int64_t> samples;
    void Add(Clock::duration d) {
        samples.push_back(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
    }
    void Merge(const Latencies& other) {
        samples.insert(samples.end(), other.samples.begin(), other.samples.end());
    }
    // q in [0, 1], milliseconds.
    double Quantile(double q) {
        if (samples.empty()) return 0;
        std::sort(samples.begin(), samples.end());
        const std::size_t i = std::min(samples.size() - 1, std::size_t(q * samples.size()));
        return samples[i] / 1000.0;
    }
    double Max() {
        if (samples.empty()) return 0;
        return *std::max_element(samples.begin(), samples.end()) / 1000.0;
    }
};

// A command line of "--name value" pairs, with --help and --version (which print their
// text and end the program). The options are those the usage lists, so a name it does not
// list is refused before any value is looked for; `option` takes one pair and returns false
// with the error set for a bad value.
using OptionHandler =
    std::function<bool(const std::string& name, const std::string& value, std::string& error)>;
inline bool ParseOptionPairs(int argc, char** argv, const Cli::CommandLine& cli,
                             const OptionHandler& option, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (const std::optional<int> done = cli.Standard(name)) std::exit(*done);
        if (!name.starts_with("--") || cli.Usage().find("[" + name + " ") == std::string::npos) {
            error = name.starts_with("-") ? Cli::UnknownOptionText(name)
                                          : "unexpected argument '" + name + "'";
            return false;
        }
        if (i + 1 >= argc) {
            error = name + " needs a value";
            return false;
        }
        if (!option(name, argv[++i], error)) return false;
    }
    return true;
}

// A number from low to high, or false with the error naming the option.
template <class T>
bool ReadNumber(const std::string& name, const std::string& value, T& out,
                std::type_identity_t<T> low, std::type_identity_t<T> high, std::string& error) {
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), out);
    if (ec != std::errc() || end != value.data() + value.size() || out < low || out > high) {
        error = name + " needs a number from " + std::to_string(low) + " to " +
                std::to_string(high) + ", not \"" + value + "\"";
        return false;
    }
    return true;
}

// The start of each program: the options (`--server HOST:PORT` is read here, the others by
// `option`) and the server resolved on the loopback interface. A fault prints
// "PROGRAM: error" (and the usage after a bad option) and ends the program with status 2.
inline Target ReadCommandLine(int argc, char** argv, const char* program, const char* usage,
                              std::string& server, const OptionHandler& option) {
    const Cli::CommandLine cli(program, usage);
    std::string error;
    const bool parsed = ParseOptionPairs(
        argc, argv, cli,
        [&](const std::string& name, const std::string& value, std::string& e) {
            if (name != "--server") return option(name, value, e);
            server = value;
            return true;
        },
        error);
    if (!parsed) std::exit(cli.Fail(error));
    auto target = ResolveLoopback(server, error);
    if (!target) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        std::exit(2);
    }
    return *target;
}

inline std::string RunId() {
    std::random_device entropy;
    static const char digits[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 8; ++i) id += digits[entropy() & 0xF];
    return id;
}

}  // namespace Load
