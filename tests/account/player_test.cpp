// The profile's operations against the in-process backend: the order of events and
// completions on success and failure, the coin bounds, and the reads.
#include <limits>

#include "account_fixture.h"
#include "sound/audio_manager.h"
#include "platform/backend/backend_client.h"
#include "platform/services/audio_device.h"
#include "platform/services/log.h"

namespace AccountTests {
namespace {

using Platform::BackendCalls::GetAccountInfo;
using Platform::BackendCalls::UpdateStatistics;
using Platform::BackendCalls::UpdateUserData;
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

using PlayerTest = AccountTest;

TEST_F(PlayerTest, ANewPlayerIsEmptyAndPlainFieldsRaiseNothing) {
    Model::Player fresh;
    EXPECT_EQ(fresh.Name(), "");
    EXPECT_EQ(fresh.Id(), "");
    EXPECT_EQ(fresh.AvatarUrl(), "");
    EXPECT_EQ(fresh.Coins(), 0);
    EXPECT_EQ(fresh.PlayerStatics(), (Model::PlayerStatics{0, 0, 0}));
    player->SetName("Ana");
    player->SetAvatarUrl("local/1");
    player->SetId("other");
    EXPECT_TRUE(events.empty());
}

TEST_F(PlayerTest, SettingARecordRaisesItsOwnEventThenUpdated) {
    player->SetPlayerData({70});
    player->SetPlayerStatics({100, 1, 1});
    EXPECT_EQ(events, (Events{"Data(70)", "Updated", "Statics(100,1,1)", "Updated"}));
    EXPECT_EQ(player->Coins(), 70);
}

TEST_F(PlayerTest, ASuccessfulDataWriteRaisesTheEventsTwiceThenCompletes) {
    player->UpdatePlayerData({1200}, ErrorCompletion());
    EXPECT_EQ(events, (Events{"Data(1200)", "Updated"}));  // local first, before the answer
    DrainAll();
    EXPECT_EQ(events, (Events{"Data(1200)", "Updated", "Data(1200)", "Updated", "done(ok)"}));
    EXPECT_EQ(StoredCoins(), "1200");
}

TEST_F(PlayerTest, AFailedDataWriteRaisesTheEventsOnceAndKeepsTheNewValue) {
    backend->FailNextCalls(1, "backend down");
    player->UpdatePlayerData({1200}, ErrorCompletion());
    DrainAll();
    EXPECT_EQ(events, (Events{"Data(1200)", "Updated", "done(error(backend down))"}));
    EXPECT_EQ(player->Coins(), 1200);
    EXPECT_EQ(StoredCoins(), "<none>");
}

TEST_F(PlayerTest, StatisticsWritesFollowTheSameOrderOnSuccessAndFailure) {
    player->UpdatePlayerStats({200, 3, 2}, ErrorCompletion());
    DrainAll();
    EXPECT_EQ(events,
              (Events{"Statics(200,3,2)", "Updated", "Statics(200,3,2)", "Updated", "done(ok)"}));
    auto stored = backend->FindAccount(accountId)->Statistics;
    EXPECT_EQ(stored,
              (Platform::StatisticsMap{
                  {"Experience", 200}, {"GamePlayed", 3}, {"GameWon", 2}, {"GameDrawn", 0}}));

    events.clear();
    backend->FailNextCalls(1, "no");
    player->UpdatePlayerStats({100, 4, 2}, ErrorCompletion());
    DrainAll();
    EXPECT_EQ(events, (Events{"Statics(100,4,2)", "Updated", "done(error(no))"}));
    EXPECT_EQ(player->PlayerStatics(), (Model::PlayerStatics{100, 4, 2}));
}

// Records what the statistics update sends, then lets the in-process backend answer.
class RecordingBackend : public Platform::InProcessBackend {
public:
    std::vector<std::vector<Platform::StatisticUpdate>> sent;
    void UpdateStatistics(const std::vector<Platform::StatisticUpdate>& updates,
                          Platform::BackendCallback<Platform::BackendDone> done) override {
        sent.push_back(updates);
        InProcessBackend::UpdateStatistics(updates, std::move(done));
    }
};

TEST_F(PlayerTest, TheStatisticsUpdateListsExperienceGamePlayedGameWonGameDrawnInThisOrder) {
    auto recording = std::make_shared<RecordingBackend>();
    Platform::SetGameBackend(recording);
    player->UpdatePlayerStats({500, 9, 6, 1});
    DrainAll();
    ASSERT_EQ(recording->sent.size(), 1u);
    std::vector<std::pair<std::string, std::int32_t>> sent;
    for (const auto& update : recording->sent[0]) sent.emplace_back(update.Name, update.Value);
    EXPECT_EQ(sent, (std::vector<std::pair<std::string, std::int32_t>>{
                        {"Experience", 500}, {"GamePlayed", 9}, {"GameWon", 6}, {"GameDrawn", 1}}));
}

TEST_F(PlayerTest, ConsumeCoinsSpendsUpToTheWholeBalanceAndRefusesMore) {
    struct Case {
        std::int32_t coins, amount;
        bool accepted;
        std::int32_t left;
    };
    for (const Case& c :
         {Case{500, 500, true, 0}, Case{500, 501, false, 500}, Case{500, 0, true, 500},
          Case{500, 120, true, 380}, Case{0, 1, false, 0}, Case{500, -100, true, 600}}) {
        SCOPED_TRACE(std::to_string(c.coins) + " - " + std::to_string(c.amount));
        GiveCoins(c.coins);
        player->ConsumeCoins(c.amount, CoinCompletion());
        if (!c.accepted) {
            // At once, with nothing changed and nothing sent.
            EXPECT_EQ(events, (Events{"done(false)"}));
            EXPECT_EQ(backend->TotalCallCount(), 0);
        }
        DrainAll();
        EXPECT_EQ(player->Coins(), c.left);
        EXPECT_EQ(StoredCoins(), std::to_string(c.left));
        if (c.accepted) {
            const std::string data = "Data(" + std::to_string(c.left) + ")";
            EXPECT_EQ(events, (Events{data, "Updated", data, "Updated", "done(true)"}));
        }
    }
}

TEST_F(PlayerTest, AFailedCoinWriteReportsFalseAndKeepsTheLocalChange) {
    GiveCoins(400);
    backend->FailNextCalls(2, "offline");
    player->ConsumeCoins(100, CoinCompletion());
    player->AddCoins(50, CoinCompletion());
    DrainAll();
    EXPECT_EQ(events, (Events{"Data(300)", "Updated", "Data(350)", "Updated", "done(false)",
                              "done(false)"}));
    EXPECT_EQ(player->Coins(), 350);
    EXPECT_EQ(StoredCoins(), "400");
}

TEST_F(PlayerTest, CoinArithmeticThatWouldOverflowIsRefusedWithFalseAtOnce) {
    struct Case {
        const char* name;
        std::int32_t coins, amount;
        bool add;
    };
    for (const Case& c :
         {Case{"add past the top", kMax - 10, 11, true},
          Case{"add the largest amount", 1, kMax, true},
          Case{"consume a negative amount past the top", kMax, -1, false},
          Case{"add below the bottom", -10, std::numeric_limits<std::int32_t>::min(), true}}) {
        SCOPED_TRACE(c.name);
        player->SetPlayerData({c.coins});
        events.clear();
        backend->ResetCallCounts();
        Platform::LogCapture log;
        if (c.add)
            player->AddCoins(c.amount, CoinCompletion());
        else
            player->ConsumeCoins(c.amount, CoinCompletion());
        EXPECT_EQ(events, (Events{"done(false)"}));
        DrainAll();
        EXPECT_EQ(player->Coins(), c.coins);
        EXPECT_EQ(backend->TotalCallCount(), 0);
        EXPECT_TRUE(log.Contains("Warning: Coin change refused"));
    }
    // The largest balance itself is reachable.
    player->SetPlayerData({kMax - 10});
    events.clear();
    player->AddCoins(10, CoinCompletion());
    DrainAll();
    EXPECT_EQ(player->Coins(), kMax);
    EXPECT_EQ(events.back(), "done(true)");
}

TEST_F(PlayerTest, CoinOperationsWithoutACompletionStillApply) {
    GiveCoins(100);
    player->AddCoins(300);
    player->ConsumeCoins(1000);  // refused, and nobody to tell
    DrainAll();
    EXPECT_EQ(player->Coins(), 400);
    EXPECT_EQ(StoredCoins(), "400");
}

TEST_F(PlayerTest, AddedCoinsPlayTheCoinSoundWhenAnAudioManagerExists) {
    auto audio = std::make_shared<Platform::HeadlessAudioDevice>();
    Platform::SetAudio(audio);
    player->AddCoins(10, CoinCompletion());  // no manager yet: silent, still added
    EXPECT_TRUE(audio->PlayedSounds().empty());

    ASSERT_TRUE(AudioManager::Create());
    player->AddCoins(300, CoinCompletion());
    ASSERT_EQ(audio->PlayedSounds().size(), 1u);
    EXPECT_EQ(audio->PlayedSounds()[0].clip, AudioManager::COINS_CLIP);
    player->AddCoins(kMax, CoinCompletion());  // refused: no coins, no sound
    EXPECT_EQ(audio->PlayedSounds().size(), 1u);
    player->ConsumeCoins(5, CoinCompletion());
    EXPECT_EQ(audio->PlayedSounds().size(), 1u);
    DrainAll();
    EXPECT_EQ(player->Coins(), 305);
    Platform::SetAudio(nullptr);
}

TEST_F(PlayerTest, TheDisplayNameBecomesWhatTheBackendStored) {
    auto done = MakeTask<Model::BackendErrorOpt>([this](const Model::BackendErrorOpt& error) {
        events.push_back("done(" + Describe(error) + ")");
    });
    player->UpdatePlayerDisplayName("  Ana  ", done);
    EXPECT_EQ(player->Name(), "");  // nothing before the answer
    DrainAll();
    EXPECT_EQ(player->Name(), "Ana");
    EXPECT_EQ(events, (Events{"done(ok)"}));
    EXPECT_TRUE(done->IsCompleted());
}

TEST_F(PlayerTest, FailedNameOrAvatarWritesLeaveTheFieldsAndReportTheError) {
    player->SetName("Ana");
    player->SetAvatarUrl("local/1");
    auto completion = [this] {
        return MakeTask<Model::BackendErrorOpt>([this](const Model::BackendErrorOpt& error) {
            events.push_back("done(" + Describe(error) + ")");
        });
    };
    backend->FailNextCalls(2, "refused");
    player->UpdatePlayerDisplayName("Bea", completion());
    player->UpdateAvatarUrl("local/2", completion());
    DrainAll();
    EXPECT_EQ(events, (Events{"done(error(refused))", "done(error(refused))"}));
    EXPECT_EQ(player->Name(), "Ana");
    EXPECT_EQ(player->AvatarUrl(), "local/1");

    player->UpdateAvatarUrl("local/2", completion());
    DrainAll();
    EXPECT_EQ(player->AvatarUrl(), "local/2");
    EXPECT_EQ(backend->FindAccount(accountId)->AvatarUrl, "local/2");
}

TEST_F(PlayerTest, ACancelledCompletionIsNotCalled) {
    bool called = false;
    auto done =
        MakeTask<Model::BackendErrorOpt>([&](const Model::BackendErrorOpt&) { called = true; });
    player->UpdatePlayerDisplayName("Ana", done);
    done->SetIsCanceled(true);
    DrainAll();
    EXPECT_FALSE(called);
}

TEST_F(PlayerTest, ReadingTheUserDataSetsTheCoinsAndCompletesWithThem) {
    backend->UpdateUserData({{"Coins", "750"}}, nullptr);
    DrainAll();
    std::optional<Model::PlayerData> got;
    player->GetPlayerData(MakeTask<Model::PlayerData, Model::BackendErrorOpt>(
        [&](Model::PlayerData data, Model::BackendErrorOpt error) {
            EXPECT_FALSE(error.has_value());
            events.push_back("done");
            got = data;
        }));
    DrainAll();
    EXPECT_EQ(events, (Events{"Data(750)", "Updated", "done"}));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->Coins, 750);
}

TEST_F(PlayerTest, AFailedUserDataReadCompletesWithTheErrorAndChangesNothing) {
    player->SetPlayerData({90});
    events.clear();
    backend->FailNextCalls(1, "read failed");
    int calls = 0;
    player->GetPlayerData(MakeTask<Model::PlayerData, Model::BackendErrorOpt>(
        [&](Model::PlayerData data, Model::BackendErrorOpt error) {
            ++calls;
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->Message, "read failed");
            EXPECT_EQ(data.Coins, 90);
        }));
    DrainAll();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(player->Coins(), 90);
}

TEST_F(PlayerTest, StoredCoinsThatAreNotANumberReadAsZeroWithAWarning) {
    backend->UpdateUserData({{"Coins", "a lot"}}, nullptr);
    DrainAll();
    player->SetPlayerData({55});
    Platform::LogCapture log;
    player->GetPlayerData(MakeTask<Model::PlayerData, Model::BackendErrorOpt>());
    Model::PlayerPtr profile;
    Model::Player::GetPlayerProfile(
        accountId, MakeTask<Model::PlayerPtr, Model::BackendErrorOpt>(
                       [&](Model::PlayerPtr p, Model::BackendErrorOpt) { profile = p; }));
    DrainAll();
    EXPECT_EQ(player->Coins(), 0);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->Coins(), 0);
    EXPECT_TRUE(log.Contains("Warning: Stored \"Coins\" value \"a lot\""));
}

TEST_F(PlayerTest, TheProfileReadBuildsANewPlayerFromTheAccount) {
    player->UpdatePlayerData({1000});
    player->UpdatePlayerStats({300, 5, 3});
    player->UpdateAvatarUrl("local/4", nullptr);
    player->UpdatePlayerDisplayName("Guest123", nullptr);
    DrainAll();
    backend->ResetCallCounts();

    Model::PlayerPtr profile;
    Model::BackendErrorOpt error;
    auto done = MakeTask<Model::PlayerPtr, Model::BackendErrorOpt>(
        [&](Model::PlayerPtr p, Model::BackendErrorOpt e) {
            profile = p;
            error = e;
        });
    Model::Player::GetPlayerProfile(accountId, done);
    DrainAll();
    EXPECT_EQ(backend->CallCount(GetAccountInfo), 1);
    EXPECT_FALSE(error.has_value());
    ASSERT_TRUE(profile);
    EXPECT_NE(profile, player);
    EXPECT_EQ(profile->Id(), accountId);
    EXPECT_EQ(profile->Name(), "Guest123");
    EXPECT_EQ(profile->AvatarUrl(), "local/4");
    EXPECT_EQ(profile->Coins(), 1000);
    EXPECT_EQ(profile->PlayerStatics(), (Model::PlayerStatics{300, 5, 3}));
}

TEST_F(PlayerTest, AFailedProfileReadCompletesWithNoPlayerAndTheError) {
    struct Case {
        const char* name;
        std::function<std::string()> account;  // what to ask for, after setting the backend up
    };
    for (const Case& c : {Case{"service error",
                               [this] {
                                   backend->FailNextCalls(1, "boom");
                                   return accountId;
                               }},
                          Case{"another account", [] { return std::string("someone-else"); }},
                          Case{"no session", [this] {
                                   backend->ClearSession();
                                   return accountId;
                               }}}) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        Model::PlayerPtr profile = std::make_shared<Model::Player>();
        Model::BackendErrorOpt error;
        Model::Player::GetPlayerProfile(c.account(),
                                        MakeTask<Model::PlayerPtr, Model::BackendErrorOpt>(
                                            [&](Model::PlayerPtr p, Model::BackendErrorOpt e) {
                                                ++calls;
                                                profile = p;
                                                error = e;
                                            }));
        DrainAll();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(profile, nullptr);
        EXPECT_TRUE(error.has_value());
    }
}

TEST_F(PlayerTest, APendingWriteKeepsItsPlayerAliveUntilTheAnswer) {
    bool completed = false;
    {
        auto transient = std::make_shared<Model::Player>();
        transient->UpdatePlayerData({5}, [&](const Model::BackendErrorOpt&) { completed = true; });
    }
    DrainAll();
    EXPECT_TRUE(completed);
}

}  // namespace
}  // namespace AccountTests
