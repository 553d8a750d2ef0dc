#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "flow_fixture.h"
#include "shell/flow/game_progress.h"

namespace FlowTests {
namespace {

class GameProgressTest : public FlowTest {
protected:
    // What happened, in order: the room left, and each firing with the flag it saw.
    void Watch(GameProgress& progress) {
        realtime->onLeave = [this, &progress] {
            events.push_back(std::string("left room, terminated=") +
                             (progress.IsTerminated() ? "yes" : "no"));
        };
        progress.Terminated.Add([this](GameProgress& sender) {
            events.push_back(std::string("terminated fired, flag=") +
                             (sender.IsTerminated() ? "yes" : "no"));
        });
    }
    std::vector<std::string> events;
};

TEST_F(GameProgressTest, TerminateWorksOnceAndLeavesTheRoomFirst) {
    realtime->inRoom = true;
    GameProgress progress(realtime);
    Watch(progress);

    EXPECT_TRUE(progress.Terminate());
    EXPECT_TRUE(progress.IsTerminated());
    EXPECT_FALSE(progress.Terminate());
    progress.SetIsTerminated(true);

    EXPECT_EQ(realtime->leaveCalls, 1);
    EXPECT_EQ(events,
              (std::vector<std::string>{"left room, terminated=no", "terminated fired, flag=yes"}));
}

TEST_F(GameProgressTest, OutsideARoomNothingIsLeft) {
    GameProgress progress(realtime);
    Watch(progress);
    progress.SetIsTerminated(true);
    EXPECT_EQ(realtime->leaveCalls, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"terminated fired, flag=yes"}));
}

TEST_F(GameProgressTest, AnOfflineMatchLeavesNoRoomEvenWhenTheClientIsInOne) {
    realtime->inRoom = true;
    GameProgress progress;  // no client given
    progress.SetIsTerminated(true);
    EXPECT_EQ(realtime->leaveCalls, 0);
}

TEST_F(GameProgressTest, TerminationCannotBeUndone) {
    GameProgress progress;
    progress.SetIsTerminated(false);  // the value it has: nothing happens
    EXPECT_FALSE(progress.IsTerminated());

    progress.Terminate();
    try {
        progress.SetIsTerminated(false);
        FAIL() << "un-terminating did not throw";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Terminate Cannot be undo");
    }
    EXPECT_TRUE(progress.IsTerminated());
}

TEST_F(FlowTest, TheCurrentProgressIsClearedWhenItsMatchTerminates) {
    auto progress = std::make_shared<GameProgress>();
    GameManager::SetGameProgress(progress);
    progress->Terminate();
    EXPECT_FALSE(GameManager::GameProgress());
}

TEST_F(FlowTest, AnOlderProgressTerminatedLateLeavesTheCurrentOneAlone) {
    auto old = std::make_shared<GameProgress>();
    auto current = std::make_shared<GameProgress>();
    GameManager::SetGameProgress(old);
    GameManager::SetGameProgress(current);
    old->Terminate();
    EXPECT_EQ(GameManager::GameProgress(), current);
}

}  // namespace
}  // namespace FlowTests
