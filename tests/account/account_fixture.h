#pragma once
// A headless runtime, a fresh in-process backend set as the game's backend with one logged-in
// device, and a player of that account whose events are written into one log in the order
// they fire.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/auth_manager.h"
#include "account/player.h"
#include "platform/engine/engine_fixture.h"
#include "platform/backend/backend_access.h"
#include "platform/backend/in_process_backend.h"
#include "platform/services/main_thread_queue.h"
#include "platform/services/preference_store.h"

namespace AccountTests {

inline void DrainAll() {
    for (int round = 0; round < 100 && Platform::MainThread().Drain() > 0; ++round) {
    }
}

inline std::string Describe(const Model::BackendErrorOpt& error) {
    return error ? "error(" + error->Message + ")" : "ok";
}

class AccountTest : public EngineTests::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Platform::SetPreferences(nullptr);
        backend = std::make_shared<Platform::InProcessBackend>();
        Platform::SetGameBackend(backend);
        backend->LoginWithDevice({"DRAUGHTS", "device-1", true},
                                 [this](const Platform::BackendResult<Platform::LoginAnswer>& r) {
                                     ASSERT_TRUE(r.Ok());
                                     accountId = r.Value.AccountId;
                                 });
        DrainAll();
        ASSERT_FALSE(accountId.empty());
        backend->ResetCallCounts();
        player = std::make_shared<Model::Player>();
        player->SetId(accountId);
        Listen(*player);
    }
    void TearDown() override {
        DrainAll();
        Auth::AuthManager::SetPlayer(nullptr);
        Platform::SetGameBackend(nullptr);
        Platform::SetPreferences(nullptr);
        EngineTest::TearDown();
    }

    // Writes "Data(<coins>)", "Statics(<xp>,<played>,<won>)" and "Updated" into events.
    void Listen(Model::Player& target) {
        target.DataUpdated.Add([this, &target](Model::Player& sender, const Model::PlayerData& d) {
            EXPECT_EQ(&sender, &target);
            events.push_back("Data(" + std::to_string(d.Coins) + ")");
        });
        target.StaticsUpdated.Add([this, &target](Model::Player& sender,
                                                  const Model::PlayerStatics& s) {
            EXPECT_EQ(&sender, &target);
            events.push_back("Statics(" + std::to_string(s.Experience) + "," +
                             std::to_string(s.GamePlayed) + "," + std::to_string(s.GameWon) + ")");
        });
        target.Updated.Add([this, &target](Model::Player& sender) {
            EXPECT_EQ(&sender, &target);
            events.push_back("Updated");
        });
    }

    // A completion of the coin operations that logs "done(true)" or "done(false)".
    TaskActionPtr<bool> CoinCompletion() {
        return MakeTask<bool>([this](bool ok) {
            events.push_back(std::string("done(") + (ok ? "true" : "false") + ")");
        });
    }
    Model::Player::ErrorCallback ErrorCompletion() {
        return [this](const Model::BackendErrorOpt& error) {
            events.push_back("done(" + Describe(error) + ")");
        };
    }

    // Puts coins on the account, locally and on the backend, without logging events.
    void GiveCoins(std::int32_t coins) {
        player->UpdatePlayerData({coins});
        DrainAll();
        events.clear();
        backend->ResetCallCounts();
    }

    std::string StoredCoins() const {
        auto account = backend->FindAccount(accountId);
        if (!account) return "<no account>";
        auto it = account->UserData.find("Coins");
        return it == account->UserData.end() ? "<none>" : it->second;
    }

    std::shared_ptr<Platform::InProcessBackend> backend;
    std::string accountId;
    Model::PlayerPtr player;
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

}  // namespace AccountTests
