// The login state: LoggedIn/LoggedOut on setting the current player, the offline player, the
// stored login method and the one persistent manager.
#include "account_fixture.h"
#include "game_data/backend_settings.h"
#include "shell/pref_manager.h"

namespace AccountTests {
namespace {

using Auth::AuthManager;
using Auth::LoginMethod;

class AuthManagerTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        loggedIn = AuthManager::LoggedIn.Add([this] { logins.push_back("LoggedIn"); });
        loggedOut = AuthManager::LoggedOut.Add([this] { logins.push_back("LoggedOut"); });
    }
    void TearDown() override {
        AuthManager::LoggedIn.Remove(loggedIn);
        AuthManager::LoggedOut.Remove(loggedOut);
        AccountTest::TearDown();
    }
    std::vector<std::string> logins;
    EventToken loggedIn = 0, loggedOut = 0;
};

TEST_F(AuthManagerTest, SettingThePlayerRaisesLoggedInAndLoggedOutOnlyAcrossNone) {
    auto first = std::make_shared<Model::Player>();
    auto second = std::make_shared<Model::Player>();
    struct Step {
        Model::PlayerPtr value;
        Events expected;  // raised by this step
    };
    for (const Step& step :
         {Step{nullptr, {}}, Step{first, {"LoggedIn"}}, Step{first, {}}, Step{second, {}},
          Step{nullptr, {"LoggedOut"}}, Step{nullptr, {}}, Step{second, {"LoggedIn"}}}) {
        logins.clear();
        AuthManager::SetPlayer(step.value);
        EXPECT_EQ(logins, step.expected);
        EXPECT_EQ(AuthManager::Player(), step.value);
    }
}

TEST_F(AuthManagerTest, ListenersSeeTheNewPlayerAlreadyInPlace) {
    Model::PlayerPtr seen;
    auto token = AuthManager::LoggedIn.Add([&] { seen = AuthManager::Player(); });
    auto offline = AuthManager::CreateOfflinePlayer();
    AuthManager::SetPlayer(offline);
    AuthManager::LoggedIn.Remove(token);
    EXPECT_EQ(seen, offline);
}

TEST_F(AuthManagerTest, TheOfflinePlayerStartsFromTheSameValuesEveryTime) {
    auto offline = AuthManager::CreateOfflinePlayer();
    EXPECT_EQ(offline->Id(), "Offline");
    EXPECT_EQ(offline->Name(), "Offline");
    EXPECT_EQ(offline->AvatarUrl(), "local/0") << "a face of its own, never an empty circle";
    EXPECT_EQ(offline->Coins(), 1000);
    EXPECT_EQ(offline->Coins(), AuthManager::INITIAL_COINS);
    EXPECT_EQ(offline->PlayerStatics(), (Model::PlayerStatics{0, 0, 0}));

    offline->SetPlayerData({3});
    auto again = AuthManager::CreateOfflinePlayer();
    EXPECT_NE(again, offline);
    EXPECT_EQ(again->Coins(), 1000);
}

// Without a logged-in account the writes fail and say so, but the local change stays.
TEST_F(AuthManagerTest, TheOfflinePlayersCoinChangesApplyLocallyAndReportTheFailedWrite) {
    backend->ClearSession();
    auto offline = AuthManager::CreateOfflinePlayer();
    std::vector<bool> results;
    offline->AddCoins(300, MakeTask<bool>([&](bool ok) { results.push_back(ok); }));
    DrainAll();
    EXPECT_EQ(offline->Coins(), 1300);
    EXPECT_EQ(results, (std::vector<bool>{false}));
}

TEST_F(AuthManagerTest, TheLoginMethodIsKeptInThePreferenceStore) {
    EXPECT_EQ(AuthManager::CurrentOrLastLoginMethod(), LoginMethod::None);  // absent key
    AuthManager::SetCurrentOrLastLoginMethod(LoginMethod::Guest);
    EXPECT_EQ(PrefManager::GetInt("CurrentOrLastLoginMethod", -1), 2);
    EXPECT_EQ(AuthManager::CurrentOrLastLoginMethod(), LoginMethod::Guest);
    PrefManager::SetInt("CurrentOrLastLoginMethod", 1);
    EXPECT_EQ(AuthManager::CurrentOrLastLoginMethod(), LoginMethod::Offline);
}

TEST_F(AuthManagerTest, ThePlayerIdIsKeptAcrossPlayerChanges) {
    AuthManager::SetPlayerId("acc-1");
    AuthManager::SetPlayer(AuthManager::CreateOfflinePlayer());
    AuthManager::SetPlayer(nullptr);
    EXPECT_EQ(AuthManager::PlayerId(), "acc-1");
}

TEST_F(AuthManagerTest, TheFirstManagerStaysAndALaterCopyRemovesItself) {
    EXPECT_FALSE(AuthManager::Instance());
    auto first = Engine::SceneObject::Create("AuthManager")->AddComponent<AuthManager>();
    auto copyObject = Engine::SceneObject::Create("AuthManager copy");
    copyObject->AddComponent<AuthManager>();
    Frames(1);
    EXPECT_EQ(AuthManager::Instance(), first);
    EXPECT_FALSE(copyObject);
    EXPECT_TRUE(first->sceneObject().IsPersistent());
}

TEST_F(AuthManagerTest, TheTitleIdComesFromTheBackendSettings) {
    EXPECT_EQ(AuthManager::TitleId(), Content::BackendSettings::Load().TitleId);
    EXPECT_FALSE(AuthManager::TitleId().empty());
}

}  // namespace
}  // namespace AccountTests
