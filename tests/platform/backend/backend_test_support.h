#pragma once
// Helpers for driving the backend the way the frame loop does: calls answer only when the
// main-thread queue is drained.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/backend/in_process_backend.h"
#include "platform/services/main_thread_queue.h"

namespace BackendTesting {

using namespace Platform;

// Drains until nothing is left (answers may re-post themselves while delayed).
inline int DrainAll() {
    int total = 0;
    for (int round = 0; round < 100; ++round) {
        int ran = MainThread().Drain();
        if (ran == 0) break;
        total += ran;
    }
    return total;
}

// Records what one completion received. The record is shared with the callback, so an
// answer that arrives late never writes into a finished test.
template <class T>
class Capture {
public:
    BackendCallback<T> Callback() {
        auto state = _state;
        return [state](const BackendResult<T>& result) {
            state->result = result;
            ++state->calls;
        };
    }
    bool Arrived() const { return _state->calls > 0; }
    int Calls() const { return _state->calls; }
    // Drains the queue, then gives the answer (which must have come exactly once).
    const BackendResult<T>& Get() {
        DrainAll();
        EXPECT_EQ(_state->calls, 1);
        if (!_state->result)
            _state->result =
                BackendResult<T>::Failure(BackendErrorCode::ServiceError, "no answer arrived");
        return *_state->result;
    }

private:
    struct State {
        std::optional<BackendResult<T>> result;
        int calls = 0;
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
};

template <class T>
::testing::AssertionResult Succeeded(const BackendResult<T>& result) {
    if (result.Ok()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "backend error: " << result.Error->Message;
}

class BackendFixture : public ::testing::Test {
protected:
    void SetUp() override { DrainAll(); }
    void TearDown() override { DrainAll(); }

    static LoginAnswer Login(InProcessBackend& client, const std::string& deviceId) {
        Capture<LoginAnswer> login;
        client.LoginWithDevice({"draughts", deviceId, true}, login.Callback());
        const auto& result = login.Get();
        EXPECT_TRUE(Succeeded(result));
        return result.Value;
    }

    static void SetStatistic(InProcessBackend& client, const std::string& name,
                             std::int32_t value) {
        Capture<BackendDone> done;
        client.UpdateStatistics({{name, value}}, done.Callback());
        EXPECT_TRUE(Succeeded(done.Get()));
    }

    InProcessBackend backend;
};

}  // namespace BackendTesting
