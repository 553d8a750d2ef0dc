#include "shell/event.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

TEST(Event, CallsListenersInTheOrderTheyWereAdded) {
    Event<int> event;
    std::vector<std::pair<char, int>> calls;
    event.Add([&](int v) { calls.emplace_back('a', v); });
    event.Add([&](int v) { calls.emplace_back('b', v); });
    event.Add([&](int v) { calls.emplace_back('c', v); });
    event.Invoke(7);
    EXPECT_EQ(calls, (std::vector<std::pair<char, int>>{{'a', 7}, {'b', 7}, {'c', 7}}));
}

TEST(Event, RemovesOnlyTheListenerOfTheToken) {
    Event<> event;
    std::vector<int> calls;
    event.Add([&] { calls.push_back(1); });
    EventToken second = event.Add([&] { calls.push_back(2); });
    event.Add([&] { calls.push_back(3); });
    EXPECT_TRUE(event.Remove(second));
    EXPECT_FALSE(event.Remove(second));
    EXPECT_FALSE(event.Remove(0));
    event.Invoke();
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
    EXPECT_EQ(event.Count(), 2u);
}

TEST(Event, DoesNotAddAnEmptyListener) {
    Event<> event;
    EXPECT_EQ(event.Add(nullptr), 0u);
    EXPECT_FALSE(event.HasListeners());
    event.Invoke();  // nothing to call, nothing to crash
}

TEST(Event, ListenerThatRemovesItselfRunsOnceAndTheOthersStillRun) {
    Event<> event;
    std::vector<int> calls;
    EventToken self = 0;
    self = event.Add([&] {
        calls.push_back(1);
        event.Remove(self);
    });
    event.Add([&] { calls.push_back(2); });
    event.Invoke();
    event.Invoke();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));
}

TEST(Event, ListenerRemovedByAnEarlierOneDuringTheFiringIsNotCalled) {
    Event<> event;
    std::vector<int> calls;
    EventToken later = 0;
    event.Add([&] {
        calls.push_back(1);
        event.Remove(later);
    });
    later = event.Add([&] { calls.push_back(2); });
    event.Invoke();
    EXPECT_EQ(calls, (std::vector<int>{1}));
}

TEST(Event, ListenerAddedDuringTheFiringIsFirstCalledByTheNextFiring) {
    Event<> event;
    std::vector<int> calls;
    bool added = false;
    event.Add([&] {
        calls.push_back(1);
        if (!added) {
            added = true;
            event.Add([&] { calls.push_back(2); });
        }
    });
    event.Invoke();
    EXPECT_EQ(calls, (std::vector<int>{1}));
    event.Invoke();
    EXPECT_EQ(calls, (std::vector<int>{1, 1, 2}));
}

TEST(Event, ListenerMayDestroyTheEventItIsCalledFrom) {
    auto event = std::make_unique<Event<>>();
    int calls = 0;
    event->Add([&] {
        ++calls;
        event.reset();
    });
    event->Add([&] { ++calls; });
    Event<>* raw = event.get();
    raw->Invoke();  // must not touch the freed event (checked by the sanitizer build)
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(event, nullptr);
}

TEST(Event, NestedFiringFromAListenerReachesEveryListener) {
    Event<int> event;
    std::vector<int> calls;
    event.Add([&](int depth) {
        calls.push_back(depth);
        if (depth == 0) event.Invoke(1);
    });
    event.Add([&](int depth) { calls.push_back(10 + depth); });
    event.Invoke(0);
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 11, 10}));
}
