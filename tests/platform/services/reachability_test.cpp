#include "platform/services/tcp_reachability.h"

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;
using Platform::HostPort;

namespace {

// A port that nothing listens on: bound, then closed again.
unsigned short ClosedPort() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    unsigned short port = acceptor.local_endpoint().port();
    acceptor.close();
    return port;
}

// Waits until the probe has finished `count` checks (or a generous time passed).
bool WaitForChecks(const Platform::TcpReachability& probe, long count) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (probe.CheckCount() < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    return probe.CheckCount() >= count;
}

}  // namespace

TEST(HostPort, ParsesAddressesAndUrls) {
    struct Case {
        const char* text;
        const char* host;
        int port;
    } good[] = {{"127.0.0.1:8080", "127.0.0.1", 8080},
                {"backend.example:443", "backend.example", 443},
                {"[::1]:9000", "::1", 9000},
                {"http://localhost/api/login", "localhost", 80},
                {"https://game.example:8443/x?y", "game.example", 8443}};
    for (const Case& c : good) {
        auto parsed = HostPort::Parse(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->host, c.host) << c.text;
        EXPECT_EQ(parsed->port, c.port) << c.text;
    }
    for (const char* bad : {"", "localhost", ":80", "host:", "host:0", "host:70000", "host:8x",
                            "[::1", "ftp://host:21"})
        EXPECT_FALSE(HostPort::Parse(bad)) << bad;
}

TEST(Reachability, ForcedOfflineAndAlwaysOn) {
    EXPECT_FALSE(Platform::OfflineReachability().IsReachable());
    EXPECT_TRUE(Platform::AlwaysOnReachability().IsReachable());
    Platform::SetReachability(nullptr);
    EXPECT_FALSE(Platform::CurrentReachability().IsReachable());
    Platform::SetReachability(std::make_shared<Platform::AlwaysOnReachability>());
    EXPECT_TRUE(Platform::CurrentReachability().IsReachable());
    Platform::SetReachability(nullptr);
}

TEST(Reachability, ProbeTellsAListeningPortFromAClosedOne) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor listening(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    HostPort open{"127.0.0.1", listening.local_endpoint().port()};
    EXPECT_TRUE(Platform::ProbeTcp(open, 1s));
    EXPECT_FALSE(Platform::ProbeTcp({"127.0.0.1", ClosedPort()}, 1s));
}

TEST(Reachability, TcpProbeFollowsTheBackendGoingUpAndDown) {
    auto io = std::make_unique<boost::asio::io_context>();
    auto backend = std::make_unique<boost::asio::ip::tcp::acceptor>(
        *io, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
    HostPort address{"127.0.0.1", backend->local_endpoint().port()};

    Platform::TcpReachability probe(address, {.interval = 20ms, .timeout = 500ms});
    ASSERT_TRUE(WaitForChecks(probe, 1));
    EXPECT_TRUE(probe.IsReachable());

    backend.reset();  // the backend goes away
    long seen = probe.CheckCount();
    ASSERT_TRUE(WaitForChecks(probe, seen + 2));
    EXPECT_FALSE(probe.IsReachable());
}

TEST(Reachability, TcpProbeReportsAClosedPortAsOffline) {
    Platform::TcpReachability probe({"127.0.0.1", ClosedPort()},
                                    {.interval = 50ms, .timeout = 300ms});
    ASSERT_TRUE(WaitForChecks(probe, 1));
    EXPECT_FALSE(probe.IsReachable());
}

// A game asks at once, before the worker's first attempt has had a chance to finish.
TEST(Reachability, TheFirstQuestionWaitsForTheFirstAttempt) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor listening(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    Platform::TcpReachability probe({"127.0.0.1", listening.local_endpoint().port()},
                                    {.interval = 1s, .timeout = 2s});
    EXPECT_TRUE(probe.IsReachable());
    EXPECT_EQ(probe.CheckCount(), 1);
}
