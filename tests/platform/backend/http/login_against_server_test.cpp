// The guest login chains against a real draughts-server on loopback, through the HTTP
// client: a new account fixed up in four reads and stored on the server, a returning account
// read once, the fall-back to offline play when the server cannot be reached, a token error,
// and a server that goes away after the login.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <regex>
#include <thread>

#include "account/auth_manager.h"
#include "content/resource_manager.h"
#include "platform/backend/backend_access.h"
#include "platform/backend/http/http_backend_client.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/realtime/realtime_client.h"
#include "platform/render/headless_backend.h"
#include "platform/services/log.h"
#include "platform/services/main_thread_queue.h"
#include "platform/services/preference_store.h"
#include "platform/services/random.h"
#include "platform/services/reachability.h"
#include "platform/services/tcp_reachability.h"
#include "rules/rules.h"
#include "support/server/decisive_game.h"
#include "support/server/server_process.h"
#include "support/wallet_forwarding.h"

namespace BackendHttpTests {
namespace {

using TestSupport::ServerProcess;
using TestSupport::TempFolder;

using namespace std::chrono_literals;
using Auth::AuthManager;
using Auth::LoginMethod;
using Lines = std::vector<std::string>;

// A reachability probe whose answer a test sets by hand. It starts as reachable, so a login goes
// to the server unless a test says otherwise, and it does not notice by itself when the server
// stops.
class SwitchReachability : public Platform::Reachability {
public:
    bool IsReachable() const override { return reachable; }
    bool reachable = true;
};

// Forwards to the HTTP client and records the name of every call as it is made; `beforeCall`
// runs first (a test stops the server there).
class RecordingBackend : public TestSupport::WalletForwarding<> {
public:
    explicit RecordingBackend(std::shared_ptr<Platform::BackendClient> inner)
        : WalletForwarding(std::move(inner)) {}

    Lines calls;
    std::function<void(const std::string&)> beforeCall;

    // The three session members pass through without being recorded, so the expected call lists in
    // the tests hold requests only.
    bool HasSession() const override { return _inner->HasSession(); }
    std::string SessionAccountId() const override { return _inner->SessionAccountId(); }
    void ClearSession() override { _inner->ClearSession(); }
    void LogOut(Platform::BackendCallback<Platform::BackendDone> done) override {
        Record("LogOut");
        _inner->LogOut(std::move(done));
    }
// `#NAME` turns the method name into the recorded string, so the lists the tests compare against
// must spell the methods exactly. The macro splits its arguments at commas outside parentheses, so
// an ARG type with a comma between its template arguments would need an alias first. LogOut is
// written out above because it takes no value.
#define FORWARD(NAME, ARG, ANSWER)                                          \
    void NAME(ARG value, Platform::BackendCallback<ANSWER> done) override { \
        Record(#NAME);                                                      \
        _inner->NAME(value, std::move(done));                               \
    }
    FORWARD(LoginWithDevice, const Platform::DeviceLoginRequest&, Platform::LoginAnswer)
    FORWARD(GetRealtimeToken, const std::string&, Platform::RealtimeTokenAnswer)
    FORWARD(GetAccountInfo, const std::string&, Platform::AccountInfo)
    FORWARD(GetUserData, const Platform::UserDataRequest&, Platform::UserDataMap)
    FORWARD(UpdateUserData, const Platform::UserDataMap&, Platform::BackendDone)
    FORWARD(UpdateStatistics, const std::vector<Platform::StatisticUpdate>&, Platform::BackendDone)
    FORWARD(UpdateDisplayName, const std::string&, Platform::DisplayNameAnswer)
    FORWARD(UpdateAvatarUrl, const std::string&, Platform::BackendDone)
    FORWARD(GetLeaderboard, const Platform::LeaderboardRequest&, Platform::LeaderboardAnswer)
    FORWARD(GetLeaderboardAroundPlayer, const Platform::LeaderboardAroundPlayerRequest&,
            Platform::LeaderboardAnswer)
    FORWARD(GetFriends, const Platform::FriendsRequest&, Platform::FriendsAnswer)
#undef FORWARD

private:
    // The name is stored before the hook runs, and both happen before the call is forwarded. A
    // call therefore counts as made even if it then fails, and a hook that stops the server does
    // so before the request leaves.
    void Record(const char* name) {
        calls.emplace_back(name);
        if (beforeCall) beforeCall(name);
    }
};

// Every client in these tests uses the same two time limits. Together they make 4 s, the bound
// that the coin write to a stopped server is held to further down, so raising them means raising
// that bound as well.
Platform::HttpBackendClient::Options ClientOptions(const std::string& baseUrl) {
    return {baseUrl, 1000ms, 3000ms};
}

// Drains the main-thread queue, as the frame loop would, until `done` holds or time is up.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    // The condition is tested before the clock, so one that already holds returns true without
    // draining anything. The thread sleeps only when a drain ran nothing; after a drain that did
    // some work the condition is looked at again at once. Completions run inside Drain, on the
    // test's own thread, which is why the tests can write to plain locals from them without locks.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (Platform::MainThread().Drain() == 0) std::this_thread::sleep_for(1ms);
    }
    return true;
}

// One call through its own client, waited for.
template <class T, class Call>
Platform::BackendResult<T> Await(Call call) {
    // T has to be named by the caller, since it cannot be deduced from the lambda passed as
    // `call`. That lambda receives the completion and must hand it to exactly one request. No
    // answer within WaitFor's 10 s becomes an ordinary ServiceError failure, so callers only have
    // to look at Ok().
    std::optional<Platform::BackendResult<T>> result;
    call([&](const Platform::BackendResult<T>& r) { result = r; });
    if (!WaitFor([&] { return result.has_value(); }))
        return Platform::BackendResult<T>::Failure(Platform::BackendErrorCode::ServiceError,
                                                   "TEST: no answer");
    return *result;
}

// GoogleTest builds a new fixture object for each test, so each one gets its own data folder and
// its own server process. Accounts made in one test are unknown in the next, which the tests for
// new accounts and for the leaderboard rely on.
class LoginAgainstServerTest : public ::testing::Test {
protected:
    static constexpr float kStep = 0.05f;
    static constexpr const char* kDevice = "device-http-A";
    // The avatar pattern `local/[0-3]` in the new-account test follows from this count, so change
    // the two together.
    static constexpr int kAvatars = 4;

    void SetUp() override {
        Platform::SetLogToStderr(false);
        // A fixed seed makes random choices repeat from run to run. The tests still match the
        // guest name and avatar by pattern, so they do not depend on the sequence itself.
        Platform::SeedRandom(1234);
        Platform::SetPreferences(std::make_shared<Platform::MemoryPreferenceStore>());
        reachability = std::make_shared<SwitchReachability>();
        Platform::SetReachability(reachability);
        // The server has to be up before the client is built, because the client's options take
        // its base URL. The recording wrapper goes around that client and is what the game sees as
        // its backend, so calls from clients that a test makes for itself do not show up in
        // `backend->calls`.
        server = std::make_unique<ServerProcess>(data.Path());
        http = std::make_shared<Platform::HttpBackendClient>(ClientOptions(server->BaseUrl()));
        backend = std::make_shared<RecordingBackend>(http);
        Platform::SetGameBackend(backend);
        realtime = std::make_shared<Platform::DisconnectedRealtimeClient>();
        // As the app's realtime manager does: the login's credentials go to its client.
        credentials = AuthManager::RealtimeCredentialsChanged.Add(
            [this] { AuthManager::ApplyRealtimeCredentials(*realtime); });
        AuthManager::SetDeviceIdSource([] { return std::string(kDevice); });

        // The headless backend and the runtime are given the same step, so frame time and fixed
        // time advance alike.
        auto owned = std::make_unique<Engine::HeadlessBackend>(kStep);
        Engine::RuntimeOptions options;
        options.fixedDeltaTime = kStep;
        runtime = std::make_unique<Engine::Runtime>(std::move(owned), options);
        ResourceManager::SceneContent content;
        content.sampleAvatars.resize(kAvatars);
        Engine::SceneObject::Create("ResourceManager")
            ->AddComponent<ResourceManager>(std::move(content))
            ->sceneObject()
            .DontDestroyOnLoad();
        loggedIn = AuthManager::LoggedIn.Add([this] {
            // The event text carries the number of account reads asked for up to that moment.
            // "LoggedIn@read3" thus says both that the event came once the third GetAccountInfo
            // had been made and, as the whole list is compared, that it came a single time.
            events.push_back("LoggedIn@read" + std::to_string(Count("GetAccountInfo")));
        });
    }

    // Undoes SetUp's global settings. The handlers capture `this`, so they must be removed before
    // the fixture goes. The runtime ends first, then completions still in the queue get up to 1 s
    // to run while the backend and client exist, and the server is stopped last.
    void TearDown() override {
        AuthManager::LoggedIn.Remove(loggedIn);
        AuthManager::SetPlayer(nullptr);
        AuthManager::SetPlayerId("");
        AuthManager::SetDeviceIdSource(nullptr);
        runtime.reset();
        WaitFor([] { return Platform::MainThread().Empty(); }, 1s);
        Platform::SetGameBackend(nullptr);
        backend.reset();
        http.reset();
        AuthManager::RealtimeCredentialsChanged.Remove(credentials);
        Platform::SetReachability(nullptr);
        Platform::SetPreferences(nullptr);
        server.reset();
        Platform::SetLogToStderr(true);
    }

    // Each comparison adds 0 or 1, so the result is the number of recorded calls with exactly this
    // name.
    int Count(const std::string& call) const {
        int n = 0;
        for (const auto& c : backend->calls) n += c == call;
        return n;
    }

    // A guest login, waited for; its outcome is "ok" or "error(<message>)".
    std::string LogIn() {
        // The outcome stays empty until the completion runs, which keeps "no completion" after 10
        // s apart from a login that ended with an error. An "ok" does not prove that the server
        // was reached: falling back to offline play also completes without an error.
        std::optional<std::string> outcome;
        AuthManager::LogInAsGuest(MakeTask<Auth::BackendErrorOpt>(
            [&](Auth::BackendErrorOpt e) { outcome = e ? "error(" + e->Message + ")" : "ok"; }));
        if (!WaitFor([&] { return outcome.has_value(); })) return "no completion";
        return *outcome;
    }

    // What the server holds for a device, read through a client of its own.
    Platform::AccountInfo StoredFor(const std::string& device) {
        Platform::HttpBackendClient other(ClientOptions(server->BaseUrl()));
        auto login = Await<Platform::LoginAnswer>([&](auto done) {
            // The third field is false here, while the tests that log a device in for the first
            // time through their own client pass true.
            other.LoginWithDevice({"DRAUGHTS", device, false}, done);
        });
        // EXPECT is used because ASSERT can only return from functions without a result. The
        // message after `<<` is evaluated only when the check fails, so `login.Error` is not
        // touched after a good login.
        EXPECT_TRUE(login.Ok()) << login.Error->Message;
        auto info = Await<Platform::AccountInfo>(
            [&](auto done) { other.GetAccountInfo(login.Value.AccountId, done); });
        EXPECT_TRUE(info.Ok()) << info.Error->Message;
        return info.Value;
    }

    // Declared before the server so that it is destroyed after it: the folder has to outlast the
    // process that keeps its data there.
    TempFolder data;
    std::unique_ptr<ServerProcess> server;
    std::shared_ptr<SwitchReachability> reachability;
    std::shared_ptr<Platform::HttpBackendClient> http;
    std::shared_ptr<RecordingBackend> backend;
    std::shared_ptr<Platform::DisconnectedRealtimeClient> realtime;
    EventToken credentials = 0;
    std::unique_ptr<Engine::Runtime> runtime;
    Lines events;
    EventToken loggedIn = 0;
};

TEST_F(LoginAgainstServerTest, ANewAccountGetsItsCoinsFromTheServerAndKeepsAvatarAndName) {
    EXPECT_EQ(LogIn(), "ok");
    // The server's wallet gives the first coins: the game writes none.
    EXPECT_EQ(backend->calls, (Lines{"LoginWithDevice", "GetRealtimeToken", "GetAccountInfo",
                                     "UpdateAvatarUrl", "GetAccountInfo", "UpdateDisplayName",
                                     "GetAccountInfo"}));
    // The event waits for the last read, so listeners see the player with avatar and name already
    // in place. One read follows the login and one follows each of the two writes, which makes
    // three.
    EXPECT_EQ(events, Lines{"LoggedIn@read3"});
    auto player = AuthManager::Player();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->Id(), AuthManager::PlayerId());
    EXPECT_EQ(player->Coins(), 1000);
    // regex_match needs the whole name to fit: "Guest" and a number from 0 to 99999 without
    // leading zeros. "Guest0" and "Guest417" pass, "Guest042" does not.
    EXPECT_TRUE(std::regex_match(player->Name(), std::regex("Guest(0|[1-9][0-9]{0,4})")))
        << player->Name();
    EXPECT_TRUE(std::regex_match(player->AvatarUrl(), std::regex("local/[0-3]")))
        << player->AvatarUrl();
    EXPECT_EQ(AuthManager::CurrentOrLastLoginMethod(), LoginMethod::Guest);
    // The token gets here through the handler added in SetUp, so this also checks that the login
    // announced its credentials.
    EXPECT_FALSE(realtime->AuthValues().Parameters.at("token").empty());

    // Reading through a second client shows that the server stored the values, and that the player
    // object is not just showing what the game set locally.
    const Platform::AccountInfo stored = StoredFor(kDevice);
    EXPECT_EQ(stored.Profile.AccountId, player->Id());
    EXPECT_EQ(stored.Profile.DisplayName, player->Name());
    EXPECT_EQ(stored.Profile.AvatarUrl, player->AvatarUrl());
    EXPECT_EQ(stored.UserData.at("Coins"), "1000");
}

TEST_F(LoginAgainstServerTest, AReturningAccountIsReadOnceAndNothingIsWritten) {
    {
        // This client talks to the server directly, not through the recording backend, so its
        // calls stay out of the list checked after the login. The block ends its life before the
        // game logs in with the same device.
        Platform::HttpBackendClient earlier(ClientOptions(server->BaseUrl()));
        auto login = Await<Platform::LoginAnswer>([&](auto done) {
            earlier.LoginWithDevice({"DRAUGHTS", kDevice, true}, done);
        });
        ASSERT_TRUE(login.Ok()) << login.Error->Message;
        // Coins and statistics move only through the server's wallet: a coin pack, and a
        // match against the computer lost at once.
        ASSERT_TRUE(Await<Platform::CoinsAnswer>([&](auto done) {
                        earlier.BuyCoinPack(1, "test-store:earlier", "buy-1", done);
                    }).Ok());
        auto match = Await<Platform::ComputerMatchTicket>([&](auto done) {
            earlier.OpenComputerMatch("american", 500, "open-1", done);
        });
        ASSERT_TRUE(match.Ok()) << match.Error->Message;
        ASSERT_TRUE(Await<Platform::ComputerMatchAnswer>([&](auto done) {
                        earlier.FinishComputerMatch(
                            {match.Value.MatchId, Platform::ClaimedOutcome::Lost, false, {}}, done);
                    }).Ok());
        ASSERT_TRUE(Await<Platform::DisplayNameAnswer>([&](auto done) {
                        earlier.UpdateDisplayName("Anna", done);
                    }).Ok());
        ASSERT_TRUE(Await<Platform::BackendDone>([&](auto done) {
                        earlier.UpdateAvatarUrl("local/2", done);
                    }).Ok());
    }

    EXPECT_EQ(LogIn(), "ok");
    // The account already has a name and an avatar, so there is nothing to fix up: one read is
    // enough and no Update call may appear.
    EXPECT_EQ(backend->calls, (Lines{"LoginWithDevice", "GetRealtimeToken", "GetAccountInfo"}));
    auto player = AuthManager::Player();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->Name(), "Anna");
    EXPECT_EQ(player->AvatarUrl(), "local/2");
    // 1000 welcome coins, plus 1000 from the coin pack, minus 250 for the lost match. The match
    // was opened with 500, of which the player's own part is half, so the balance is 1750.
    EXPECT_EQ(player->Coins(), 1000 + 1000 - 250);
    EXPECT_EQ(player->PlayerStatics().Experience, -100);
    EXPECT_EQ(player->PlayerStatics().GamePlayed, 1);
    EXPECT_EQ(events, Lines{"LoggedIn@read1"});
}

// The game's client reports the takebacks with a match's result, and the server then pays
// a replayed win only the player's own half back.
TEST_F(LoginAgainstServerTest, AWonComputerMatchWithATakebackGivesBackOnlyTheStake) {
    Platform::HttpBackendClient client(ClientOptions(server->BaseUrl()));
    ASSERT_TRUE(Await<Platform::LoginAnswer>([&](auto done) {
                    client.LoginWithDevice({"DRAUGHTS", kDevice, true}, done);
                }).Ok());
    const auto game = TestSupport::FindDecisiveGame(*::Rules::Default().Find("american"), false);
    // The won claims below send these moves along, so an empty game would leave the test without a
    // win to show.
    ASSERT_FALSE(game.Moves.empty());
    for (const int takebacks : {0, 1}) {
        auto match = Await<Platform::ComputerMatchTicket>([&](auto done) {
            // Each round needs its own key, "open-0" and "open-1", so that the second request
            // opens a new match instead of repeating the first.
            client.OpenComputerMatch("american", 500, "open-" + std::to_string(takebacks), done);
        });
        ASSERT_TRUE(match.Ok()) << match.Error->Message;
        Platform::ComputerMatchResult result{match.Value.MatchId, Platform::ClaimedOutcome::Won,
                                             false, game.Moves};
        // Both rounds send the same moves and the same claim; only this number differs, so a
        // difference in the payment comes from the takeback alone. With 0 the server pays the full
        // 500, with 1 it pays 250.
        result.Takebacks = takebacks;
        auto paid = Await<Platform::ComputerMatchAnswer>(
            [&](auto done) { client.FinishComputerMatch(result, done); });
        ASSERT_TRUE(paid.Ok()) << paid.Error->Message;
        EXPECT_EQ(paid.Value.Paid, takebacks ? 250 : 500) << takebacks << " takebacks";
    }
}

TEST_F(LoginAgainstServerTest, AnUnreachableServerAtLoginMeansOfflinePlay) {
    // The address is taken while the server is running, then the server is stopped, so the second
    // case probes a port that was really in use and is now closed.
    const std::string address = server->Address();
    server->Stop();
    struct Case {
        const char* what;
        std::function<void()> probe;
        Lines calls;
    };
    // Declared outside the cases because the second one fills it through a reference, and the
    // probe has to live on through the login that follows.
    std::shared_ptr<Platform::TcpReachability> tcp;
    const std::vector<Case> cases = {
        // The probe has not noticed yet: the device login itself fails.
        {"the probe still says reachable",
         [&] { reachability->reachable = true; },
         {"LoginWithDevice"}},
        // The real probe of the game finds nothing at the address: no call is made.
        {"the probe finds the port closed",
         [&] {
             tcp = std::make_shared<Platform::TcpReachability>(
                 *Platform::HostPort::Parse(address),
                 Platform::TcpReachability::Options{50ms, 200ms});
             Platform::SetReachability(tcp);
             // Waits for at least one finished check, so that the login meets a probe that has
             // already looked at the port. An ASSERT in this lambda leaves only the lambda, not
             // the test.
             ASSERT_TRUE(WaitFor([&] { return tcp->CheckCount() > 0; }, 5s));
         },
         {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases share one fixture, so the player, the login method and the two lists are
        // cleared first. Otherwise the second case could pass on what the first one left behind.
        AuthManager::SetPlayer(nullptr);
        AuthManager::SetCurrentOrLastLoginMethod(LoginMethod::None);
        backend->calls.clear();
        events.clear();
        c.probe();

        EXPECT_EQ(LogIn(), "ok");  // offline mode is no error
        EXPECT_EQ(backend->calls, c.calls);
        ASSERT_TRUE(AuthManager::Player());
        // In both cases the result looks the same to the game: a player with the id "Offline",
        // 1000 coins and one LoggedIn event with no account read before it. Only the list of calls
        // tells the two ways apart.
        EXPECT_EQ(AuthManager::Player()->Id(), "Offline");
        EXPECT_EQ(AuthManager::Player()->Coins(), 1000);
        EXPECT_EQ(AuthManager::CurrentOrLastLoginMethod(), LoginMethod::Offline);
        EXPECT_EQ(events, Lines{"LoggedIn@read0"});
    }
    // Puts the fixture's switch back in place of the probe made in this test.
    Platform::SetReachability(reachability);
}

// The server goes away between the device login and the token request.
TEST_F(LoginAgainstServerTest, ATokenErrorEndsTheLoginWithItsErrorAndChangesNothing) {
    AuthManager::SetCurrentOrLastLoginMethod(LoginMethod::None);
    // The hook runs before the token request is forwarded, so the server is gone at exactly that
    // point in every run, with no timing involved. The device login has succeeded by then.
    backend->beforeCall = [this](const std::string& call) {
        if (call == "GetRealtimeToken") server->Stop();
    };
    const std::string outcome = LogIn();
    // `rfind` with position 0 checks only the beginning of the text, so whatever follows in the
    // message is left open.
    EXPECT_TRUE(outcome.rfind("error(The game server cannot be reached", 0) == 0) << outcome;
    EXPECT_EQ(backend->calls, (Lines{"LoginWithDevice", "GetRealtimeToken"}));
    // Unlike a failed device login, a failed token request does not fall back to offline play: no
    // player is set, the login method stays None and LoggedIn is not raised.
    EXPECT_FALSE(AuthManager::Player());
    EXPECT_EQ(AuthManager::CurrentOrLastLoginMethod(), LoginMethod::None);
    EXPECT_TRUE(events.empty());
}

TEST_F(LoginAgainstServerTest, TheQueriesReachTheServerAndFailClearlyOnceItIsGone) {
    ASSERT_EQ(LogIn(), "ok");
    const std::string id = AuthManager::PlayerId();

    std::optional<std::vector<Model::PlayerPtr>> leaders;
    AuthManager::GetLeadersboard(MakeTask<std::vector<Model::PlayerPtr>, Auth::BackendErrorOpt>(
        [&](std::vector<Model::PlayerPtr> players, Auth::BackendErrorOpt error) {
            EXPECT_FALSE(error) << error->Message;
            leaders = std::move(players);
        }));
    ASSERT_TRUE(WaitFor([&] { return leaders.has_value(); }));
    // The data folder is new for this test, so the account that just logged in is the only one the
    // leaderboard can hold.
    ASSERT_EQ(leaders->size(), 1u);
    EXPECT_EQ((*leaders)[0]->Id(), id);
    EXPECT_EQ((*leaders)[0]->Name(), AuthManager::Player()->Name());

    std::optional<std::int32_t> position;
    AuthManager::GetLeadersboardArroundPlayer(MakeTask<std::int32_t, Auth::BackendErrorOpt>(
        [&](std::int32_t p, Auth::BackendErrorOpt error) {
            EXPECT_FALSE(error) << error->Message;
            position = p;
        }));
    ASSERT_TRUE(WaitFor([&] { return position.has_value(); }));
    // Positions count from zero, so the only player stands at 0.
    EXPECT_EQ(*position, 0);

    // Gone later: a coin write fails within the client's time limit, and says why.
    server->Stop();
    std::optional<bool> added;
    const auto start = std::chrono::steady_clock::now();
    AuthManager::Player()->AddCoins(50, MakeTask<bool>([&](bool ok) { added = ok; }));
    // The wait is longer than the 4 s checked below, so a write that fails too slowly is reported
    // by that check and not as a missing answer.
    ASSERT_TRUE(WaitFor([&] { return added.has_value(); }, 10s));
    EXPECT_FALSE(*added);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    // 1000 + 50: the player object keeps the added coins although the write reported false.
    EXPECT_EQ(AuthManager::Player()->Coins(), 1050);  // kept locally, as the game does
}

// The wallet's calls through the game's HTTP client: answers read back, and each refusal
// arrives as its own error kind, told apart by the body's code where statuses are shared.
TEST_F(LoginAgainstServerTest, TheWalletsCallsAndRefusalsReachTheGameAsTheServerMeantThem) {
    // Its own client and its own device, without a game login, so the balances below depend only
    // on the calls made here.
    Platform::HttpBackendClient client(ClientOptions(server->BaseUrl()));
    ASSERT_TRUE(Await<Platform::LoginAnswer>([&](auto done) {
                    client.LoginWithDevice({"DRAUGHTS", "wallet-device", true}, done);
                }).Ok());
    EXPECT_TRUE(client.ServerOwnsWallet());
    auto wallet = Await<Platform::WalletAnswer>([&](auto done) { client.GetWallet(done); });
    ASSERT_TRUE(wallet.Ok()) << wallet.Error->Message;
    EXPECT_EQ(wallet.Value.Balance, 1000);
    // A new account's wallet holds one entry, "welcome", which accounts for the 1000 coins.
    ASSERT_EQ(wallet.Value.Entries.size(), 1u);
    EXPECT_EQ(wallet.Value.Entries[0].Cause, "welcome");

    auto daily = Await<Platform::DailyRewardAnswer>(
        [&](auto done) { client.CollectDailyReward("day-1", done); });
    ASSERT_TRUE(daily.Ok());
    EXPECT_EQ(daily.Value.Day, 1);
    // 1000 + 100 for the first day.
    EXPECT_EQ(daily.Value.Coins.Balance, 1100);
    // The same key again is taken as a repeat of the first request and answered as one, so a
    // client may resend after a lost answer. A new key on the same day, as in the next call, is a
    // second attempt and is refused with AlreadyDone.
    auto again = Await<Platform::DailyRewardAnswer>(
        [&](auto done) { client.CollectDailyReward("day-1", done); });
    EXPECT_TRUE(again.Value.Coins.Repeated);
    auto other = Await<Platform::DailyRewardAnswer>(
        [&](auto done) { client.CollectDailyReward("day-1b", done); });
    ASSERT_FALSE(other.Ok());
    EXPECT_EQ(other.Error->Code, Platform::BackendErrorCode::AlreadyDone);

    auto video = Await<Platform::RewardedVideoTicket>(
        [&](auto done) { client.StartRewardedVideo("video-1", done); });
    ASSERT_TRUE(video.Ok());
    EXPECT_EQ(video.Value.Coins, 300);
    EXPECT_EQ(video.Value.VideoLength, std::chrono::seconds(5));
    // Sent right after the start, well within the 5 s length of the video, so the server refuses
    // it and the 300 coins are not paid.
    auto early = Await<Platform::CoinsAnswer>([&](auto done) {
        client.CompleteRewardedVideo(video.Value.RewardToken, "video-1-done", done);
    });
    ASSERT_FALSE(early.Ok());
    EXPECT_EQ(early.Error->Code, Platform::BackendErrorCode::TooEarly);

    // Coins cannot be set as user data: the server keeps that key to itself and answers
    // ServerOwned.
    auto coins = Await<Platform::BackendDone>(
        [&](auto done) { client.UpdateUserData({{"Coins", "5000000"}}, done); });
    ASSERT_FALSE(coins.Ok());
    EXPECT_EQ(coins.Error->Code, Platform::BackendErrorCode::ServerOwned);
    // Even half of 50000 is far above the 1100 coins in the wallet, so the match is not opened.
    auto stake = Await<Platform::ComputerMatchTicket>(
        [&](auto done) { client.OpenComputerMatch("american", 50000, "big", done); });
    ASSERT_FALSE(stake.Ok());
    EXPECT_EQ(stake.Error->Code, Platform::BackendErrorCode::NotEnoughCoins);
    // Still 1000 + 100: the repeated collection paid nothing more, and none of the refused calls
    // moved a coin.
    EXPECT_EQ(Await<Platform::WalletAnswer>([&](auto done) { client.GetWallet(done); })
                  .Value.Balance,
              1100);
}

}  // namespace
}  // namespace BackendHttpTests

