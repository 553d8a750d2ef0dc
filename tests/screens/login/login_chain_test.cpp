// The guest login chain: a new account fixed up in four reads, a returning one read once,
// the offline fallbacks, the token step, failures and cancellation at each step, and the
// bounds that keep every login from waiting without end.
#include <regex>

#include "auth_fixture.h"
#include "shell/pref_manager.h"

namespace AuthTests {
namespace {

using Auth::AuthManager;
using Auth::LoginMethod;

class LoginChainTest : public AuthTest {};

TEST_F(LoginChainTest, ANewAccountIsReadFourTimesAndGetsCoinsAvatarAndName) {
    // The same seed replays the two draws: the name's number, then the avatar.
    Platform::SeedRandom(99);
    const int number = Platform::RandomRange(0, AuthManager::GUEST_NAME_NUMBERS);
    const int avatar = Platform::RandomRange(0, kAvatars);
    Platform::SeedRandom(99);

    AuthManager::LogInAsGuest(Completion());
    DrainAll();

    EXPECT_EQ(outcomes, Lines{"ok"});
    EXPECT_EQ(events, Lines{"LoggedIn@read4"});
    EXPECT_EQ(backend->calls, (Lines{"LoginWithDevice", "GetRealtimeToken", "GetAccountInfo",
                                     "UpdateUserData", "GetAccountInfo", "UpdateAvatarUrl",
                                     "GetAccountInfo", "UpdateDisplayName", "GetAccountInfo"}));
    const std::string name = "Guest" + std::to_string(number);
    const std::string url = "local/" + std::to_string(avatar);
    EXPECT_TRUE(std::regex_match(name, std::regex("Guest(0|[1-9][0-9]{0,4})")));

    auto player = AuthManager::Player();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->Name(), name);
    EXPECT_EQ(player->AvatarUrl(), url);
    EXPECT_EQ(player->Coins(), 1000);
    EXPECT_EQ(player->Id(), AuthManager::PlayerId());

    auto stored = service->FindAccount(AuthManager::PlayerId());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->DeviceId, kDevice);
    EXPECT_EQ(stored->DisplayName, name);
    EXPECT_EQ(stored->AvatarUrl, url);
    EXPECT_EQ(stored->UserData.at("Coins"), "1000");
    EXPECT_EQ(AuthManager::CurrentOrLastLoginMethod(), LoginMethod::Guest);
}

TEST_F(LoginChainTest, TheRealtimeClientGetsTheAccountsNicknameAndAValidToken) {
    AuthManager::LogInAsGuest(Completion());
    DrainAll();
    const std::string id = AuthManager::PlayerId();
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(realtime->LocalNickName(), id);
    const Platform::RealtimeAuthValues& values = realtime->AuthValues();
    EXPECT_EQ(values.AuthType, Platform::RealtimeAuthType::Custom);
    EXPECT_EQ(values.UserId, id);
    EXPECT_EQ(values.Parameters.at("username"), id);
    EXPECT_TRUE(service->IsRealtimeTokenValid(id, values.Parameters.at("token")));
    EXPECT_EQ(values.Parameters.size(), 2u);
}

TEST_F(LoginChainTest, AReturningAccountIsReadOnceAndNothingIsWritten) {
    const std::string id = MakeReturningAccount("Anna", "local/2");
    backend->calls.clear();

    AuthManager::LogInAsGuest(Completion());
    DrainAll();

    EXPECT_EQ(outcomes, Lines{"ok"});
    EXPECT_EQ(backend->calls, (Lines{"LoginWithDevice", "GetRealtimeToken", "GetAccountInfo"}));
    ASSERT_TRUE(AuthManager::Player());
    EXPECT_EQ(AuthManager::Player()->Id(), id);
    EXPECT_EQ(AuthManager::Player()->Name(), "Anna");
    EXPECT_EQ(AuthManager::Player()->AvatarUrl(), "local/2");
    EXPECT_EQ(AuthManager::Player()->Coins(), 250);  // a returning account keeps its coins
    EXPECT_EQ(events, Lines{"LoggedIn@read1"});
}

// A returning account has no recommended name: the empty name is refused by the backend and
// the fallback "Guest" is written instead.
TEST_F(LoginChainTest, AReturningAccountWithoutAvatarOrNameHasThemFilledIn) {
    struct Case {
        std::string name, avatar;
        int reads;
        Lines namesSent;
        std::string finalName;
        bool avatarWritten;
    };
    for (const Case& c : {Case{"Anna", "", 2, {}, "Anna", true},
                          Case{"", "local/3", 3, {"", "Guest"}, "Guest", false},
                          Case{"", "", 4, {"", "Guest"}, "Guest", true}}) {
        SCOPED_TRACE("name '" + c.name + "', avatar '" + c.avatar + "'");
        service = std::make_shared<Platform::InProcessBackend>();
        backend = std::make_shared<ScriptedBackend>(service);
        Platform::SetGameBackend(backend);
        AuthManager::SetPlayer(nullptr);
        MakeReturningAccount(c.name, c.avatar);
        backend->calls.clear();
        outcomes.clear();

        AuthManager::LogInAsGuest(Completion());
        DrainAll();

        EXPECT_EQ(outcomes, Lines{"ok"});
        EXPECT_EQ(backend->Count("GetAccountInfo"), c.reads);
        EXPECT_EQ(backend->Count("UpdateUserData"), 0);
        EXPECT_EQ(backend->displayNamesSent, c.namesSent);
        EXPECT_EQ(backend->Count("UpdateAvatarUrl"), c.avatarWritten ? 1 : 0);
        ASSERT_TRUE(AuthManager::Player());
        EXPECT_EQ(AuthManager::Player()->Name(), c.finalName);
        EXPECT_TRUE(std::regex_match(AuthManager::Player()->AvatarUrl(),
                                     std::regex(c.avatar.empty() ? "local/[0-3]" : c.avatar)));
        EXPECT_EQ(AuthManager::Player()->Coins(), 250);
    }
}

TEST_F(LoginChainTest, WithoutConnectivityOrAWorkingDeviceLoginTheGamePlaysOffline) {
    struct Case {
        const char* what;
        bool reachable;
        bool deviceLoginFails;
        Lines calls;
    };
    for (const Case& c : {Case{"no connectivity", false, false, {}},
                          Case{"device login fails", true, true, {"LoginWithDevice"}}}) {
        SCOPED_TRACE(c.what);
        AuthManager::SetPlayer(nullptr);
        AuthManager::SetCurrentOrLastLoginMethod(LoginMethod::None);
        events.clear();
        outcomes.clear();
        backend->calls.clear();
        reachability->reachable = c.reachable;
        backend->failures["LoginWithDevice"] = c.deviceLoginFails ? 1 : 0;

        AuthManager::LogInAsGuest(Completion());
        DrainAll();

        EXPECT_EQ(outcomes, Lines{"ok"});  // offline mode is no error
        EXPECT_EQ(backend->calls, c.calls);
        ASSERT_TRUE(AuthManager::Player());
        EXPECT_EQ(AuthManager::Player()->Id(), "Offline");
        EXPECT_EQ(AuthManager::Player()->Name(), "Offline");
        EXPECT_EQ(AuthManager::Player()->Coins(), 1000);
        EXPECT_EQ(events, Lines{"LoggedIn@read0"});
        EXPECT_EQ(AuthManager::CurrentOrLastLoginMethod(), LoginMethod::Offline);
    }
}

TEST_F(LoginChainTest, ATokenErrorReachesTheCompletionAndChangesNothing) {
    for (LoginMethod before : {LoginMethod::None, LoginMethod::Offline, LoginMethod::Guest}) {
        SCOPED_TRACE(int(before));
        AuthManager::SetCurrentOrLastLoginMethod(before);
        outcomes.clear();
        backend->calls.clear();
        backend->failures["GetRealtimeToken"] = 1;

        AuthManager::LogInAsGuest(Completion());
        DrainAll();

        EXPECT_EQ(outcomes, Lines{"error(GetRealtimeToken failed)"});
        EXPECT_EQ(backend->Count("GetAccountInfo"), 0);
        EXPECT_FALSE(AuthManager::Player());
        EXPECT_EQ(AuthManager::CurrentOrLastLoginMethod(), before);
        EXPECT_TRUE(events.empty());
    }
}

// Coins, avatar and the profile read itself: each failure ends the login with its error and
// no player (a failed read must not leave the login waiting).
TEST_F(LoginChainTest, AFailedReadOrWriteDuringTheLoadCompletesWithItsErrorAndNoPlayer) {
    struct Case {
        std::string call;
        int readsBefore;  // successful reads before the failing call
    };
    for (const Case& c :
         {Case{"GetAccountInfo", 0}, Case{"UpdateUserData", 1}, Case{"UpdateAvatarUrl", 2}}) {
        SCOPED_TRACE(c.call);
        service = std::make_shared<Platform::InProcessBackend>();
        backend = std::make_shared<ScriptedBackend>(service);
        Platform::SetGameBackend(backend);
        backend->failures[c.call] = 1;
        outcomes.clear();

        AuthManager::LogInAsGuest(Completion());
        DrainAll();

        EXPECT_EQ(outcomes, Lines{"error(" + c.call + " failed)"});
        EXPECT_FALSE(AuthManager::Player());
        EXPECT_EQ(backend->Count("GetAccountInfo"), c.readsBefore + (c.call == "GetAccountInfo"));
        EXPECT_EQ(backend->calls.back(), c.call);  // nothing after the failure
        EXPECT_TRUE(events.empty());
    }
}

TEST_F(LoginChainTest, AFailingDisplayNameIsRetriedWithGuestABoundedNumberOfTimes) {
    backend->failures["UpdateDisplayName"] = 1000;

    AuthManager::LogInAsGuest(Completion());
    DrainAll();

    EXPECT_EQ(outcomes, Lines{"error(UpdateDisplayName failed)"});
    ASSERT_EQ(backend->displayNamesSent.size(), std::size_t(AuthManager::MAX_DISPLAY_NAME_WRITES));
    EXPECT_TRUE(std::regex_match(backend->displayNamesSent[0], std::regex("Guest[0-9]+")));
    for (std::size_t i = 1; i < backend->displayNamesSent.size(); ++i)
        EXPECT_EQ(backend->displayNamesSent[i], "Guest");
    EXPECT_FALSE(AuthManager::Player());
}

TEST_F(LoginChainTest, ADisplayNameThatFailsOnceEndsAsGuest) {
    backend->failures["UpdateDisplayName"] = 1;
    AuthManager::LogInAsGuest(Completion());
    DrainAll();
    EXPECT_EQ(outcomes, Lines{"ok"});
    ASSERT_TRUE(AuthManager::Player());
    EXPECT_EQ(AuthManager::Player()->Name(), "Guest");
    EXPECT_EQ(AuthManager::Player()->Coins(), 1000);
}

TEST_F(LoginChainTest, ConnectivityLostDuringTheLoadStillCompletesTheLoginOffline) {
    backend->onCall = [this](const std::string& call) {
        if (call == "UpdateUserData") reachability->reachable = false;
    };
    AuthManager::LogInAsGuest(Completion());
    DrainAll();

    EXPECT_EQ(outcomes, Lines{"ok"});
    ASSERT_TRUE(AuthManager::Player());
    EXPECT_EQ(AuthManager::Player()->Id(), "Offline");
    EXPECT_EQ(AuthManager::CurrentOrLastLoginMethod(), LoginMethod::Offline);
    EXPECT_EQ(backend->calls.back(), "UpdateUserData");
    EXPECT_EQ(events, Lines{"LoggedIn@read1"});
}

// The completion is cancelled while the named call is under way: the chain makes no further
// call, sets no player and never completes.
TEST_F(LoginChainTest, ACancelledCompletionStopsTheChainAtItsNextStep) {
    for (std::string at : {"LoginWithDevice", "GetRealtimeToken", "GetAccountInfo",
                           "UpdateUserData", "UpdateAvatarUrl", "UpdateDisplayName"}) {
        SCOPED_TRACE(at);
        service = std::make_shared<Platform::InProcessBackend>();
        backend = std::make_shared<ScriptedBackend>(service);
        Platform::SetGameBackend(backend);
        AuthManager::SetCurrentOrLastLoginMethod(LoginMethod::None);
        outcomes.clear();
        auto completion = Completion();
        backend->onCall = [&](const std::string& call) {
            if (call == at) completion->SetIsCanceled(true);
        };

        AuthManager::LogInAsGuest(completion);
        DrainAll();

        EXPECT_TRUE(outcomes.empty());
        EXPECT_FALSE(AuthManager::Player());
        EXPECT_EQ(backend->calls.back(), at);
        EXPECT_TRUE(events.empty());
        if (at == "LoginWithDevice" || at == "GetRealtimeToken") {
            EXPECT_EQ(AuthManager::CurrentOrLastLoginMethod(), LoginMethod::None);
        }
    }
}

TEST_F(LoginChainTest, AFailedDeviceLoginAnsweredAfterCancellingDoesNotGoOffline) {
    backend->failures["LoginWithDevice"] = 1;
    auto completion = Completion();
    AuthManager::LogInAsGuest(completion);
    completion->SetIsCanceled(true);
    DrainAll();
    EXPECT_TRUE(outcomes.empty());
    EXPECT_FALSE(AuthManager::Player());
    EXPECT_EQ(AuthManager::CurrentOrLastLoginMethod(), LoginMethod::None);
}

TEST_F(LoginChainTest, TheSocialLoginDoesNothingAtAll) {
    AuthManager::LogInWithFacebook(Completion());
    DrainAll();
    RunFor(1);
    EXPECT_TRUE(outcomes.empty());
    EXPECT_TRUE(backend->calls.empty());
    EXPECT_FALSE(AuthManager::Player());
    EXPECT_EQ(AuthManager::CurrentOrLastLoginMethod(), LoginMethod::None);
}

}  // namespace
}  // namespace AuthTests
