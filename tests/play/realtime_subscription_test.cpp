// A subscription belongs to the client it was made on, not to whichever client is current.
#include <gtest/gtest.h>

#include <memory>

#include "platform/realtime/realtime_client.h"
#include "play/realtime_subscription.h"

namespace {

using Platform::DisconnectedRealtimeClient;
using Platform::IRealtimeClient;

struct CurrentClientReset {
    ~CurrentClientReset() { Platform::SetRealtimeClient(nullptr); }
};

TEST(RealtimeSubscriptionTest, ItsListenersLeaveItsOwnClientWhenAnotherIsCurrentAndAreGoneWithTheClient) {
    CurrentClientReset reset;
    auto first = std::make_shared<DisconnectedRealtimeClient>();
    Platform::SetRealtimeClient(first);
    int heard = 0;
    {
        Game::RealtimeSubscription subscription;
        subscription.Add(&IRealtimeClient::JoinedLobby, [&heard] { ++heard; });
        first->JoinedLobby.Invoke();
        EXPECT_EQ(heard, 1);
        // Another client becomes current while the subscription lives (a test's next run, a
        // new connection object): the old one must still lose the listener at the end.
        Platform::SetRealtimeClient(std::make_shared<DisconnectedRealtimeClient>());
    }
    first->JoinedLobby.Invoke();
    EXPECT_EQ(heard, 1) << "a listener outlived its subscription";

    // A subscription whose client is gone adds and removes nothing, and does not fail.
    auto gone = std::make_shared<DisconnectedRealtimeClient>();
    Game::RealtimeSubscription late(gone);
    late.Add(&IRealtimeClient::JoinedLobby, [&heard] { ++heard; });
    gone.reset();
    late.Add(&IRealtimeClient::JoinedLobby, [&heard] { ++heard; });
    late.Clear();
    EXPECT_EQ(heard, 1);
}

}  // namespace
