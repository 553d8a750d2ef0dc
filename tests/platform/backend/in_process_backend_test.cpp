// The in-process game backend: accounts per device, the session, reads and writes of the own
// account only, leaderboards, injected failures, and answers that arrive only on a drain.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "backend_test_support.h"

namespace {

using namespace BackendTesting;

using LoginTest = BackendFixture;

TEST_F(LoginTest, CreatesTheAccountOnceAndThenReturnsItForTheSameDevice) {
    LoginAnswer first = Login(backend, "device-a");
    LoginAnswer again = Login(backend, "device-a");
    LoginAnswer other = Login(backend, "device-b");

    EXPECT_TRUE(first.NewlyCreated);
    EXPECT_FALSE(again.NewlyCreated);
    EXPECT_TRUE(other.NewlyCreated);
    EXPECT_FALSE(first.AccountId.empty());
    EXPECT_EQ(again.AccountId, first.AccountId);
    EXPECT_NE(other.AccountId, first.AccountId);
    EXPECT_NE(again.SessionTicket, first.SessionTicket);
    EXPECT_EQ(backend.AccountCount(), 2u);
    EXPECT_EQ(backend.SessionAccountId(), other.AccountId);

    // A new account starts empty: the game writes its own starting coins.
    auto stored = backend.FindAccountByDevice("device-a");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Id, first.AccountId);
    EXPECT_TRUE(stored->UserData.empty());
    EXPECT_TRUE(stored->Statistics.empty());
    EXPECT_EQ(stored->DisplayName, "");
    EXPECT_EQ(stored->AvatarUrl, "");
}

TEST_F(LoginTest, WithoutAccountCreationAnUnknownDeviceIsNotFoundAndNothingIsCreated) {
    Capture<LoginAnswer> login;
    backend.LoginWithDevice({"draughts", "new-device", false}, login.Callback());
    const auto& result = login.Get();
    ASSERT_FALSE(result.Ok());
    EXPECT_EQ(result.Error->Code, BackendErrorCode::NotFound);
    EXPECT_EQ(backend.AccountCount(), 0u);
    EXPECT_FALSE(backend.HasSession());
}

using SessionTest = BackendFixture;

// Every call that needs a session, each handing its completion's error to a report.
using Report = std::function<void(const std::optional<BackendError>&)>;
using SessionCall = std::function<void(InProcessBackend&, Report)>;

std::vector<std::pair<std::string, SessionCall>> SessionCalls() {
    auto relay = [](Report report) {
        return [report](const auto& result) { report(result.Error); };
    };
    return {
        {"GetRealtimeToken",
         [=](InProcessBackend& b, Report r) { b.GetRealtimeToken("app", relay(r)); }},
        {"GetAccountInfo", [=](InProcessBackend& b, Report r) { b.GetAccountInfo("X", relay(r)); }},
        {"GetUserData",
         [=](InProcessBackend& b, Report r) {
             b.GetUserData({"X", {}}, relay(r));
         }},
        {"UpdateUserData",
         [=](InProcessBackend& b, Report r) {
             b.UpdateUserData({{"Coins", "1"}}, relay(r));
         }},
        {"UpdateStatistics",
         [=](InProcessBackend& b, Report r) {
             b.UpdateStatistics({{"Experience", 1}}, relay(r));
         }},
        {"UpdateDisplayName",
         [=](InProcessBackend& b, Report r) { b.UpdateDisplayName("Bob", relay(r)); }},
        {"UpdateAvatarUrl",
         [=](InProcessBackend& b, Report r) { b.UpdateAvatarUrl("local/1", relay(r)); }},
        {"GetLeaderboard",
         [=](InProcessBackend& b, Report r) {
             b.GetLeaderboard({"Experience", 0, 100}, relay(r));
         }},
        {"GetLeaderboardAroundPlayer",
         [=](InProcessBackend& b, Report r) {
             b.GetLeaderboardAroundPlayer({"", "Experience", 1}, relay(r));
         }},
        {"GetFriends", [=](InProcessBackend& b, Report r) { b.GetFriends({}, relay(r)); }},
    };
}

std::optional<BackendError> ErrorOf(InProcessBackend& client, const SessionCall& call) {
    auto error = std::make_shared<std::optional<BackendError>>();
    auto arrived = std::make_shared<bool>(false);
    call(client, [error, arrived](const std::optional<BackendError>& e) {
        *error = e;
        *arrived = true;
    });
    DrainAll();
    EXPECT_TRUE(*arrived);
    return *error;
}

TEST_F(SessionTest, EveryCallBeforeLoginFailsAsNotLoggedIn) {
    for (const auto& [name, call] : SessionCalls()) {
        auto error = ErrorOf(backend, call);
        ASSERT_TRUE(error) << name;
        EXPECT_EQ(error->Code, BackendErrorCode::NotLoggedIn) << name;
        EXPECT_EQ(error->Message, "Not logged in: log in with the device first") << name;
        EXPECT_EQ(backend.CallCount(name), 1) << name;
    }
}

TEST_F(SessionTest, TheSessionOpensWhenTheLoginAnswerIsDeliveredNotWhenTheCallIsMade) {
    Capture<LoginAnswer> login;
    backend.LoginWithDevice({"draughts", "device-a", true}, login.Callback());
    EXPECT_FALSE(backend.HasSession());
    // A call sent before the answer arrives goes out without a session, as on a network.
    Capture<BackendDone> early;
    backend.UpdateUserData({{"Coins", "5"}}, early.Callback());
    ASSERT_TRUE(Succeeded(login.Get()));
    EXPECT_TRUE(backend.HasSession());
    ASSERT_FALSE(early.Get().Ok());
    EXPECT_EQ(early.Get().Error->Code, BackendErrorCode::NotLoggedIn);
}

TEST_F(SessionTest, ClearedOrExpiredSessionsAreRefused) {
    const SessionCall writeCoins = SessionCalls()[3].second;  // UpdateUserData
    Login(backend, "device-a");
    backend.ClearSession();
    EXPECT_FALSE(backend.HasSession());
    EXPECT_EQ(backend.SessionAccountId(), "");
    auto cleared = ErrorOf(backend, writeCoins);
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->Code, BackendErrorCode::NotLoggedIn);

    Login(backend, "device-a");
    backend.ExpireSessions();
    auto expired = ErrorOf(backend, writeCoins);
    ASSERT_TRUE(expired);
    EXPECT_EQ(expired->Code, BackendErrorCode::NotLoggedIn);
    EXPECT_EQ(expired->Message, "The session has expired: log in again");
    EXPECT_TRUE(backend.FindAccountByDevice("device-a")->UserData.empty());
}

TEST_F(SessionTest, ALoginAnswerInFlightDoesNotReviveAClearedSession) {
    Capture<LoginAnswer> login;
    backend.LoginWithDevice({"draughts", "device-a", true}, login.Callback());
    backend.ClearSession();
    ASSERT_TRUE(Succeeded(login.Get()));
    EXPECT_FALSE(backend.HasSession());
}

using AccountDataTest = BackendFixture;

TEST_F(AccountDataTest, TheCombinedReadShowsEveryEarlierUpdate) {
    LoginAnswer me = Login(backend, "device-a");
    Capture<BackendDone> coins, stats, avatar;
    Capture<DisplayNameAnswer> name;
    backend.UpdateUserData({{"Coins", "1000"}}, coins.Callback());
    backend.UpdateStatistics({{"Experience", 200}, {"GamePlayed", 3}, {"GameWon", 2}},
                             stats.Callback());
    backend.UpdateDisplayName("  Guest4711 ", name.Callback());
    backend.UpdateAvatarUrl("local/3", avatar.Callback());
    Capture<AccountInfo> info;
    backend.GetAccountInfo(me.AccountId, info.Callback());

    ASSERT_TRUE(Succeeded(coins.Get()));
    ASSERT_TRUE(Succeeded(stats.Get()));
    ASSERT_TRUE(Succeeded(avatar.Get()));
    ASSERT_TRUE(Succeeded(name.Get()));
    EXPECT_EQ(name.Get().Value.DisplayName, "Guest4711");  // stored as trimmed
    const auto& read = info.Get();
    ASSERT_TRUE(Succeeded(read));
    EXPECT_EQ(read.Value.Profile.AccountId, me.AccountId);
    EXPECT_EQ(read.Value.Profile.DisplayName, "Guest4711");
    EXPECT_EQ(read.Value.Profile.AvatarUrl, "local/3");
    EXPECT_EQ(read.Value.UserData, (UserDataMap{{"Coins", "1000"}}));
    EXPECT_EQ(read.Value.Statistics,
              (StatisticsMap{{"Experience", 200}, {"GamePlayed", 3}, {"GameWon", 2}}));
}

TEST_F(AccountDataTest, UserDataUpdatesMergeAndReadsCanPickKeys) {
    LoginAnswer me = Login(backend, "device-a");
    Capture<BackendDone> first, second;
    backend.UpdateUserData({{"Coins", "1000"}, {"Theme", "wood"}}, first.Callback());
    backend.UpdateUserData({{"Coins", "-50"}, {"Extra", ""}}, second.Callback());
    ASSERT_TRUE(Succeeded(first.Get()));
    ASSERT_TRUE(Succeeded(second.Get()));

    Capture<UserDataMap> all, picked;
    backend.GetUserData({me.AccountId, {}}, all.Callback());
    backend.GetUserData({me.AccountId, {"Coins", "Missing"}}, picked.Callback());
    EXPECT_EQ(all.Get().Value, (UserDataMap{{"Coins", "-50"}, {"Extra", ""}, {"Theme", "wood"}}));
    EXPECT_EQ(picked.Get().Value, (UserDataMap{{"Coins", "-50"}}));
}

TEST_F(AccountDataTest, StatisticUpdatesApplyInOrderAndKeepOtherStatistics) {
    Login(backend, "device-a");
    SetStatistic(backend, "GameWon", 4);
    Capture<BackendDone> done;
    backend.UpdateStatistics({{"Experience", 100}, {"Experience", 300}, {"GamePlayed", -1}},
                             done.Callback());
    ASSERT_TRUE(Succeeded(done.Get()));
    EXPECT_EQ(backend.FindAccountByDevice("device-a")->Statistics,
              (StatisticsMap{{"Experience", 300}, {"GamePlayed", -1}, {"GameWon", 4}}));
}

TEST_F(AccountDataTest, OneAccountCannotReadOrWriteAnothersData) {
    LoginAnswer alice = Login(backend, "alice");
    Capture<BackendDone> seeded;
    backend.UpdateUserData({{"Coins", "1000"}}, seeded.Callback());
    ASSERT_TRUE(Succeeded(seeded.Get()));

    InProcessBackend mallory = backend.NewClient();
    LoginAnswer malloryLogin = Login(mallory, "mallory");
    Capture<AccountInfo> info;
    Capture<UserDataMap> data;
    mallory.GetAccountInfo(alice.AccountId, info.Callback());
    mallory.GetUserData({alice.AccountId, {}}, data.Callback());
    for (const auto& error : {info.Get().Error, data.Get().Error}) {
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Code, BackendErrorCode::AccessDenied);
        EXPECT_EQ(error->Message, "Access denied: an account can read only its own data");
    }
    EXPECT_TRUE(info.Get().Value.UserData.empty());
    EXPECT_TRUE(data.Get().Value.empty());

    // Writes carry no account id: they land on the session's own account.
    Capture<BackendDone> write;
    Capture<DisplayNameAnswer> rename;
    mallory.UpdateUserData({{"Coins", "999999"}}, write.Callback());
    mallory.UpdateDisplayName("Alice", rename.Callback());
    ASSERT_TRUE(Succeeded(write.Get()));
    ASSERT_TRUE(Succeeded(rename.Get()));
    auto storedAlice = backend.FindAccount(alice.AccountId);
    auto storedMallory = backend.FindAccount(malloryLogin.AccountId);
    EXPECT_EQ(storedAlice->UserData.at("Coins"), "1000");
    EXPECT_EQ(storedAlice->DisplayName, "");
    EXPECT_EQ(storedMallory->UserData.at("Coins"), "999999");
    // Alice's own client is untouched by the other login.
    EXPECT_EQ(backend.SessionAccountId(), alice.AccountId);
}

// Five accounts made in order p0..p4 with these experiences (p3 never writes one).
class LeaderboardFixture : public BackendFixture {
protected:
    void SetUp() override {
        BackendFixture::SetUp();
        const std::vector<std::optional<int>> experience = {300, 500, 300, std::nullopt, 100};
        for (std::size_t i = 0; i < experience.size(); ++i) {
            InProcessBackend client = backend.NewClient();
            // (+= rather than "p" + string sidesteps a false -Wrestrict warning of GCC 12.)
            ids.push_back(Login(client, std::string("p") += std::to_string(i)).AccountId);
            Capture<DisplayNameAnswer> name;
            client.UpdateDisplayName(std::string("Player") += std::to_string(i), name.Callback());
            ASSERT_TRUE(Succeeded(name.Get()));
            if (experience[i]) SetStatistic(client, "Experience", *experience[i]);
        }
        Login(backend, "p0");
    }

    std::vector<std::string> IdsOf(const LeaderboardAnswer& answer) {
        std::vector<std::string> result;
        for (const auto& entry : answer.Entries) result.push_back(entry.Profile.AccountId);
        return result;
    }

    std::vector<std::string> ids;
};

TEST_F(LeaderboardFixture, TopListRanksByValueThenByAccountAgeAndCountsFromZero) {
    Capture<LeaderboardAnswer> top;
    backend.GetLeaderboard({"Experience", 0, 100}, top.Callback());
    const auto& answer = top.Get();
    ASSERT_TRUE(Succeeded(answer));
    EXPECT_EQ(IdsOf(answer.Value), (std::vector{ids[1], ids[0], ids[2], ids[4], ids[3]}));
    std::vector<int> positions, values;
    for (const auto& entry : answer.Value.Entries) {
        positions.push_back(entry.Position);
        values.push_back(entry.Value);
    }
    EXPECT_EQ(positions, (std::vector{0, 1, 2, 3, 4}));
    EXPECT_EQ(values, (std::vector{500, 300, 300, 100, 0}));
    EXPECT_EQ(answer.Value.Entries[0].Profile.DisplayName, "Player1");
    EXPECT_EQ(answer.Value.Entries[0].Statistics, (StatisticsMap{{"Experience", 500}}));
}

TEST_F(LeaderboardFixture, TopListHonoursStartAndSize) {
    Capture<LeaderboardAnswer> page, past;
    backend.GetLeaderboard({"Experience", 1, 2}, page.Callback());
    backend.GetLeaderboard({"Experience", 9, 2}, past.Callback());
    EXPECT_EQ(IdsOf(page.Get().Value), (std::vector{ids[0], ids[2]}));
    EXPECT_EQ(page.Get().Value.Entries[0].Position, 1);
    ASSERT_TRUE(Succeeded(past.Get()));
    EXPECT_TRUE(past.Get().Value.Entries.empty());
}

TEST_F(LeaderboardFixture, AroundPlayerWithOneResultGivesThePlayersOwnPosition) {
    // Ranking: p1, p0, p2, p4, p3.
    const std::vector<std::pair<int, int>> cases = {{0, 1}, {1, 0}, {2, 2}, {3, 4}, {4, 3}};
    for (auto [player, position] : cases) {
        Capture<LeaderboardAnswer> around;
        backend.GetLeaderboardAroundPlayer({ids[player], "Experience", 1}, around.Callback());
        const auto& answer = around.Get();
        ASSERT_TRUE(Succeeded(answer));
        ASSERT_EQ(answer.Value.Entries.size(), 1u);
        EXPECT_EQ(answer.Value.Entries[0].Profile.AccountId, ids[player]);
        EXPECT_EQ(answer.Value.Entries[0].Position, position) << "p" << player;
    }
    // An empty account id means the session's own account (p0).
    Capture<LeaderboardAnswer> own;
    backend.GetLeaderboardAroundPlayer({"", "Experience", 1}, own.Callback());
    EXPECT_EQ(own.Get().Value.Entries.at(0).Position, 1);
}

TEST_F(LeaderboardFixture, AroundPlayerWindowIsCentredAndKeptInsideTheBoard) {
    Capture<LeaderboardAnswer> middle, top, bottom, unknown;
    backend.GetLeaderboardAroundPlayer({ids[2], "Experience", 3}, middle.Callback());
    backend.GetLeaderboardAroundPlayer({ids[1], "Experience", 3}, top.Callback());
    backend.GetLeaderboardAroundPlayer({ids[3], "Experience", 3}, bottom.Callback());
    backend.GetLeaderboardAroundPlayer({"NOSUCHACCOUNT", "Experience", 1}, unknown.Callback());
    EXPECT_EQ(IdsOf(middle.Get().Value), (std::vector{ids[0], ids[2], ids[4]}));
    EXPECT_EQ(IdsOf(top.Get().Value), (std::vector{ids[1], ids[0], ids[2]}));
    EXPECT_EQ(IdsOf(bottom.Get().Value), (std::vector{ids[2], ids[4], ids[3]}));
    ASSERT_FALSE(unknown.Get().Ok());
    EXPECT_EQ(unknown.Get().Error->Code, BackendErrorCode::NotFound);
}

using FailureTest = BackendFixture;

TEST_F(FailureTest, InjectedFailuresReachTheCompletionAndChangeNothing) {
    Login(backend, "device-a");
    backend.FailNextCalls(2, "Injected outage");
    Capture<BackendDone> first, second, third;
    backend.UpdateUserData({{"Coins", "1"}}, first.Callback());
    backend.UpdateUserData({{"Coins", "2"}}, second.Callback());
    backend.UpdateUserData({{"Coins", "3"}}, third.Callback());
    for (auto* capture : {&first, &second}) {
        const auto& result = capture->Get();
        ASSERT_FALSE(result.Ok());
        EXPECT_EQ(result.Error->Code, BackendErrorCode::ServiceError);
        EXPECT_EQ(result.Error->Message, "Injected outage");
    }
    EXPECT_TRUE(Succeeded(third.Get()));
    EXPECT_EQ(backend.FindAccountByDevice("device-a")->UserData.at("Coins"), "3");
    EXPECT_EQ(backend.CallCount(BackendCalls::UpdateUserData), 3);
}

TEST_F(FailureTest, AServiceThatIsDownFailsEveryCallIncludingLoginUntilItIsBack) {
    backend.SetServiceDown(true);
    Capture<LoginAnswer> login;
    backend.LoginWithDevice({"draughts", "device-a", true}, login.Callback());
    ASSERT_FALSE(login.Get().Ok());
    EXPECT_EQ(login.Get().Error->Message, "The game backend is unavailable");
    EXPECT_EQ(backend.AccountCount(), 0u);
    EXPECT_FALSE(backend.HasSession());

    backend.SetServiceDown(false);
    EXPECT_TRUE(Login(backend, "device-a").NewlyCreated);
    EXPECT_EQ(backend.CallCount(BackendCalls::LoginWithDevice), 2);
    EXPECT_EQ(backend.TotalCallCount(), 2);
    backend.ResetCallCounts();
    EXPECT_EQ(backend.TotalCallCount(), 0);
}

using DeliveryTest = BackendFixture;

TEST_F(DeliveryTest, CompletionsRunOnlyOnADrainAndInCallOrder) {
    std::vector<std::string> seen;
    backend.LoginWithDevice({"draughts", "device-a", true},
                            [&](const BackendResult<LoginAnswer>&) { seen.push_back("login"); });
    backend.GetFriends({}, [&](const BackendResult<FriendsAnswer>&) { seen.push_back("friends"); });
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(MainThread().Drain(), 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"login", "friends"}));
}

TEST_F(DeliveryTest, AnAnswerDelayHoldsAnswersForThatManyExtraDrains) {
    Login(backend, "device-a");
    backend.SetAnswerDelay(2);
    Capture<BackendDone> done;
    backend.UpdateAvatarUrl("local/0", done.Callback());
    // The write is made at once; only the answer waits.
    EXPECT_EQ(backend.FindAccountByDevice("device-a")->AvatarUrl, "local/0");
    MainThread().Drain();
    MainThread().Drain();
    EXPECT_FALSE(done.Arrived());
    MainThread().Drain();
    EXPECT_TRUE(done.Arrived());
    EXPECT_TRUE(Succeeded(done.Get()));
}

TEST_F(DeliveryTest, AnEmptyCompletionStillMakesTheWrite) {
    Login(backend, "device-a");
    backend.UpdateUserData({{"Coins", "1000"}}, nullptr);
    EXPECT_EQ(DrainAll(), 0);
    EXPECT_EQ(backend.FindAccountByDevice("device-a")->UserData.at("Coins"), "1000");
}

using RealtimeAndFriendsTest = BackendFixture;

TEST_F(RealtimeAndFriendsTest, TheRealtimeTokenIsCheckableForItsOwnAccountOnly) {
    LoginAnswer me = Login(backend, "device-a");
    InProcessBackend other = backend.NewClient();
    LoginAnswer them = Login(other, "device-b");
    Capture<RealtimeTokenAnswer> token, empty;
    backend.GetRealtimeToken("draughts-realtime", token.Callback());
    backend.GetRealtimeToken("", empty.Callback());
    ASSERT_TRUE(Succeeded(token.Get()));
    EXPECT_TRUE(backend.IsRealtimeTokenValid(me.AccountId, token.Get().Value.Token));
    EXPECT_FALSE(backend.IsRealtimeTokenValid(them.AccountId, token.Get().Value.Token));
    EXPECT_FALSE(backend.IsRealtimeTokenValid(me.AccountId, ""));
    ASSERT_FALSE(empty.Get().Ok());
    EXPECT_EQ(empty.Get().Error->Code, BackendErrorCode::InvalidRequest);
}

TEST_F(RealtimeAndFriendsTest, FriendsListShowsTheFriendsPublicProfileOnly) {
    LoginAnswer me = Login(backend, "device-a");
    InProcessBackend friendClient = backend.NewClient();
    LoginAnswer pal = Login(friendClient, "device-b");
    InProcessBackend stranger = backend.NewClient();
    Login(stranger, "device-c");
    Capture<BackendDone> avatar;
    friendClient.UpdateAvatarUrl("local/5", avatar.Callback());
    ASSERT_TRUE(Succeeded(avatar.Get()));
    EXPECT_TRUE(backend.MakeFriends(me.AccountId, pal.AccountId));
    EXPECT_FALSE(backend.MakeFriends(me.AccountId, "NOSUCHACCOUNT"));

    Capture<FriendsAnswer> mine, theirs;
    backend.GetFriends({true}, mine.Callback());
    friendClient.GetFriends({true}, theirs.Callback());
    ASSERT_TRUE(Succeeded(mine.Get()));
    ASSERT_EQ(mine.Get().Value.Friends.size(), 1u);
    EXPECT_EQ(mine.Get().Value.Friends[0].Profile.AccountId, pal.AccountId);
    EXPECT_EQ(mine.Get().Value.Friends[0].Profile.AvatarUrl, "local/5");
    EXPECT_TRUE(mine.Get().Value.Friends[0].LastLogin.has_value());
    ASSERT_EQ(theirs.Get().Value.Friends.size(), 1u);
    EXPECT_EQ(theirs.Get().Value.Friends[0].Profile.AccountId, me.AccountId);
}

}  // namespace
