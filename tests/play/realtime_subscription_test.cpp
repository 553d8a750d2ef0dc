// A subscription's listeners go with it, and one whose client is gone does no harm.
#include <gtest/gtest.h>

#include <memory>

#include "platform/realtime/realtime_client.h"
#include "play/realtime_subscription.h"

namespace {

using Platform::DisconnectedRealtimeClient;
using Platform::IRealtimeClient;

TEST(RealtimeSubscriptionTest, ItsListenersLeaveItsClientWithItAndAreGoneWithTheClient) {
    auto first = std::make_shared<DisconnectedRealtimeClient>();
    auto second = std::make_shared<DisconnectedRealtimeClient>();
    int heard = 0;
    {
        Game::RealtimeSubscription subscription(first);
        subscription.Add(&IRealtimeClient::JoinedLobby, [&heard] { ++heard; });
        first->JoinedLobby.Invoke();
        second->JoinedLobby.Invoke();  // another client's notice is not its own
        EXPECT_EQ(heard, 1);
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
