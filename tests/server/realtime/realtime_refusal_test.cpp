// The service ending connections on its own: a socket that never says who it is, and every
// connection when the server stops.
#include "realtime_fixture.h"

namespace {

using namespace RealtimeTests;
using namespace std::chrono_literals;

constexpr int kPolicyError = 1008;
constexpr int kGoingAway = 1001;

TEST(RealtimeRefusals, ASilentConnectionIsRefusedAfterTenSecondsWhileAConnectedOneStays) {
    TempFolder folder;
    ServerProcess server(folder.Path());
    RawClient connected(server.Port());
    connected.Enter(LogIn(server.Port(), "device-connected"));
    RawClient silent(server.Port());
    const auto opened = std::chrono::steady_clock::now();

    // Nothing for most of the ten seconds...
    EXPECT_FALSE(silent.Expect("refused", 8500ms));
    EXPECT_FALSE(silent.Closed());
    // ...then the refusal with its cause, and the close.
    auto refused = silent.Expect("refused", 6000ms);
    const auto waited = std::chrono::steady_clock::now() - opened;
    ASSERT_TRUE(refused);
    EXPECT_EQ((*refused)["cause"], "Timeout");
    EXPECT_FALSE((*refused)["message"].get<std::string>().empty());
    EXPECT_GE(waited, 9500ms);
    ASSERT_TRUE(silent.WaitClosed());
    EXPECT_EQ(silent.CloseCode(), kPolicyError);

    // The session that did connect in time is still served.
    connected.Send({{"op", "findFriends"}, {"userIds", {"nobody"}}});
    auto friends = connected.Expect("friendList");
    ASSERT_TRUE(friends);
    EXPECT_FALSE(connected.Closed());
}

TEST(RealtimeRefusals, StoppingTheServerRefusesEveryConnectionAndTheServerExitsPromptly) {
    TempFolder folder;
    ServerProcess server(folder.Path());
    RawClient inLobby(server.Port()), host(server.Port()), guest(server.Port());
    inLobby.Enter(LogIn(server.Port(), "device-lobby"));
    host.Enter(LogIn(server.Port(), "device-host"));
    guest.Enter(LogIn(server.Port(), "device-guest"));
    host.Send(TwoSeatRoom("1", "russian"));
    ASSERT_TRUE(host.Expect("joinedRoom"));
    guest.Send(JoinRandom("1", "russian"));
    ASSERT_TRUE(guest.Expect("joinedRoom"));
    ASSERT_TRUE(host.Expect("playerEntered"));
    // Opened but not yet connected: it must not hold the server up for its ten seconds.
    RawClient notYetConnected(server.Port());
    std::this_thread::sleep_for(200ms);

    const auto stopping = std::chrono::steady_clock::now();
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 5s);

    struct Case {
        const char* name;
        RawClient& client;
    };
    for (const Case& c : {Case{"in the lobby", inLobby}, Case{"room master", host}, Case{"room guest", guest},
                          Case{"not yet connected", notYetConnected}}) {
        SCOPED_TRACE(c.name);
        auto refused = c.client.Expect("refused", 3000ms);
        ASSERT_TRUE(refused);
        EXPECT_EQ((*refused)["cause"], "ServerStopping");
        EXPECT_FALSE((*refused)["message"].get<std::string>().empty());
        ASSERT_TRUE(c.client.WaitClosed());
        EXPECT_EQ(c.client.CloseCode(), kGoingAway);
    }
}

}  // namespace
