// TryAutoLogIn by the stored method, LogOut, and the three backend queries: the leaderboard,
// the player's own position and the friends list.
#include "auth_fixture.h"

namespace AuthTests {
namespace {

using Auth::AuthManager;
using Auth::LoginMethod;

class AutoLoginTest : public AuthTest {
protected:
    TaskActionPtr<bool, Auth::BackendErrorOpt> AutoCompletion() {
        return MakeTask<bool, Auth::BackendErrorOpt>([this](bool ok, Auth::BackendErrorOpt error) {
            outcomes.push_back(std::string(ok ? "true" : "false") + "," +
                               (error ? "error(" + error->Message + ")" : "none"));
        });
    }
};

TEST_F(AutoLoginTest, TheStoredMethodDecidesWhetherTheDeviceLogsInAgain) {
    struct Case {
        LoginMethod stored;
        std::string atOnce;  // the outcome before any answer arrives ("" = none yet)
        std::string finally;
        bool playerSet;
    };
    for (const Case& c : {Case{LoginMethod::None, "false,none", "false,none", false},
                          Case{LoginMethod::Offline, "false,none", "false,none", false},
                          Case{LoginMethod::Facebook, "false,none", "false,none", false},
                          Case{LoginMethod(7), "false,none", "false,none", false},
                          Case{LoginMethod::Guest, "", "true,none", true}}) {
        SCOPED_TRACE(int(c.stored));
        AuthManager::SetPlayer(nullptr);
        AuthManager::SetCurrentOrLastLoginMethod(c.stored);
        outcomes.clear();
        backend->calls.clear();

        AuthManager::TryAutoLogIn(AutoCompletion());
        EXPECT_EQ(outcomes, c.atOnce.empty() ? Lines{} : Lines{c.atOnce});
        DrainAll();
        EXPECT_EQ(outcomes, Lines{c.finally});
        EXPECT_EQ(AuthManager::Player() != nullptr, c.playerSet);
        if (!c.playerSet) {
            EXPECT_TRUE(backend->calls.empty());
        }
    }
}

TEST_F(AutoLoginTest, AFailedAutomaticLoginReportsFalseWithTheBackendsMessage) {
    AuthManager::SetCurrentOrLastLoginMethod(LoginMethod::Guest);
    backend->failures["GetRealtimeToken"] = 1;
    AuthManager::TryAutoLogIn(AutoCompletion());
    DrainAll();
    EXPECT_EQ(outcomes, Lines{"false,error(GetRealtimeToken failed)"});
    EXPECT_FALSE(AuthManager::Player());
}

TEST_F(AutoLoginTest, CancellingTheAutomaticLoginStopsItsChain) {
    AuthManager::SetCurrentOrLastLoginMethod(LoginMethod::Guest);
    auto completion = AutoCompletion();
    AuthManager::TryAutoLogIn(completion);
    completion->SetIsCanceled(true);
    DrainAll();
    EXPECT_TRUE(outcomes.empty());
    EXPECT_FALSE(AuthManager::Player());
    EXPECT_EQ(backend->calls, Lines{"LoginWithDevice"});
}

class LogOutTest : public AuthTest {};

TEST_F(LogOutTest, LoggingOutClearsThePlayerAndTheStoredMethodButKeepsThePlayerId) {
    AuthManager::LogInAsGuest(Completion());
    DrainAll();
    const std::string id = AuthManager::PlayerId();
    ASSERT_TRUE(AuthManager::Player());
    events.clear();

    AuthManager::LogOut();

    EXPECT_EQ(events, Lines{"LoggedOut"});
    EXPECT_FALSE(AuthManager::Player());
    EXPECT_EQ(AuthManager::CurrentOrLastLoginMethod(), LoginMethod::None);
    EXPECT_EQ(AuthManager::PlayerId(), id);
    EXPECT_EQ(realtime->AuthValues().UserId, id);  // the credentials stay
    // The device no longer writes to the account it left, and the service ended its ticket.
    EXPECT_FALSE(backend->HasSession());
    ASSERT_FALSE(backend->calls.empty());
    EXPECT_EQ(backend->calls.back(), "LogOut");
}

TEST_F(LogOutTest, LoggingOutWithoutAPlayerRaisesNothingButStoresNone) {
    AuthManager::SetCurrentOrLastLoginMethod(LoginMethod::Offline);
    AuthManager::LogOut();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(AuthManager::CurrentOrLastLoginMethod(), LoginMethod::None);
}

class QueriesTest : public AuthTest {
protected:
    void SetUp() override {
        AuthTest::SetUp();
        AuthManager::LogInAsGuest(Completion());
        DrainAll();
        ASSERT_EQ(outcomes, Lines{"ok"});
        backend->calls.clear();
    }
};

TEST_F(QueriesTest, TheLeaderboardListsTheBestHundredByExperienceBestFirst) {
    for (int i = 0; i < 104; ++i) {
        const std::string n = std::to_string(i);
        AddRankedAccount(std::string("d").append(n), std::string("P").append(n), 10 * i + 5);
    }
    std::vector<Model::PlayerPtr> players;
    Lines errors;
    AuthManager::GetLeadersboard(MakeTask<std::vector<Model::PlayerPtr>, Auth::BackendErrorOpt>(
        [&](std::vector<Model::PlayerPtr> answer, Auth::BackendErrorOpt error) {
            players = std::move(answer);
            if (error) errors.push_back(error->Message);
        }));
    DrainAll();

    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(backend->lastLeaderboardRequest.StatisticName, "Experience");
    EXPECT_EQ(backend->lastLeaderboardRequest.StartPosition, 0);
    EXPECT_EQ(backend->lastLeaderboardRequest.MaxResults, 100);
    ASSERT_EQ(players.size(), 100u);
    EXPECT_EQ(players[0]->Name(), "P103");
    EXPECT_EQ(players[0]->PlayerStatics().Experience, 1035);
    EXPECT_EQ(players[0]->PlayerStatics().GameWon, 103);
    EXPECT_EQ(players[0]->AvatarUrl(), "local/1");
    EXPECT_FALSE(players[0]->Id().empty());
    EXPECT_EQ(players[99]->Name(), "P4");
    for (std::size_t i = 1; i < players.size(); ++i)
        EXPECT_GE(players[i - 1]->PlayerStatics().Experience,
                  players[i]->PlayerStatics().Experience);
}

TEST_F(QueriesTest, ThePlayersOwnPositionComesFromTheBackendAndIsZeroWhenThereIsNone) {
    AddRankedAccount("d1", "Best", 500);
    AddRankedAccount("d2", "Second", 400);
    service->UpdateStatistics({{"Experience", 450}}, nullptr);  // this device's account
    DrainAll();
    struct Case {
        const char* what;
        bool empty;
        bool fail;
        std::string expected;
    };
    for (const Case& c :
         {Case{"ranked", false, false, "1,none"}, Case{"empty answer", true, false, "0,none"},
          Case{"failure", false, true, "0,error(GetLeaderboardAroundPlayer failed)"}}) {
        SCOPED_TRACE(c.what);
        backend->emptyAroundPlayerAnswer = c.empty;
        backend->failures["GetLeaderboardAroundPlayer"] = c.fail ? 1 : 0;
        Lines answers;
        AuthManager::GetLeadersboardArroundPlayer(MakeTask<std::int32_t, Auth::BackendErrorOpt>(
            [&](std::int32_t position, Auth::BackendErrorOpt error) {
                answers.push_back(std::to_string(position) + "," +
                                  (error ? "error(" + error->Message + ")" : "none"));
            }));
        DrainAll();
        EXPECT_EQ(answers, Lines{c.expected});
        EXPECT_EQ(backend->lastAroundRequest.AccountId, AuthManager::PlayerId());
        EXPECT_EQ(backend->lastAroundRequest.StatisticName, "Experience");
        EXPECT_EQ(backend->lastAroundRequest.MaxResults, 1);
    }
}

TEST_F(QueriesTest, FriendsArePassedOnAsTheBackendAnswersAndAFailureGivesNone) {
    const std::string friendId = AddRankedAccount("d1", "Pal", 10);
    ASSERT_TRUE(service->MakeFriends(AuthManager::PlayerId(), friendId));
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail);
        backend->failures["GetFriends"] = fail ? 1 : 0;
        std::vector<Platform::FriendEntry> friends{Platform::FriendEntry{}};
        Lines errors;
        AuthManager::GetFiends(MakeTask<std::vector<Platform::FriendEntry>, Auth::BackendErrorOpt>(
            [&](std::vector<Platform::FriendEntry> answer, Auth::BackendErrorOpt error) {
                friends = std::move(answer);
                if (error) errors.push_back(error->Message);
            }));
        DrainAll();
        if (fail) {
            EXPECT_TRUE(friends.empty());
            EXPECT_EQ(errors, Lines{"GetFriends failed"});
        } else {
            ASSERT_EQ(friends.size(), 1u);
            EXPECT_EQ(friends[0].Profile.AccountId, friendId);
            EXPECT_EQ(friends[0].Profile.DisplayName, "Pal");
            EXPECT_TRUE(errors.empty());
        }
    }
}

TEST_F(QueriesTest, AFailedLeaderboardGivesNoPlayersAndTheError) {
    backend->failures["GetLeaderboard"] = 1;
    std::vector<Model::PlayerPtr> players{std::make_shared<Model::Player>()};
    Lines errors;
    AuthManager::GetLeadersboard(MakeTask<std::vector<Model::PlayerPtr>, Auth::BackendErrorOpt>(
        [&](std::vector<Model::PlayerPtr> answer, Auth::BackendErrorOpt error) {
            players = std::move(answer);
            if (error) errors.push_back(error->Message);
        }));
    DrainAll();
    EXPECT_TRUE(players.empty());
    EXPECT_EQ(errors, Lines{"GetLeaderboard failed"});
}

}  // namespace
}  // namespace AuthTests
