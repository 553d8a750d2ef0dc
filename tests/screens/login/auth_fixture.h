#pragma once
// Shared by the login tests: a headless runtime on a fixed 0.05 s clock, an in-memory
// preference store, the internet reachable, a fresh in-process backend seen through a
// wrapper that can fail chosen calls, run a hook when a call is made and empty the
// around-player answer, a realtime client that keeps the credentials it is handed, the
// fake advert networks, and a content holder with four sample avatars.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "account/auth_manager.h"
#include "content/resource_manager.h"
#include "platform/backend/backend_access.h"
#include "platform/backend/in_process_backend.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/realtime/realtime_client.h"
#include "platform/render/headless_backend.h"
#include "platform/services/log.h"
#include "platform/services/main_thread_queue.h"
#include "platform/services/preference_store.h"
#include "platform/services/random.h"
#include "platform/services/reachability.h"
#include "support/fake_ad_networks.h"
#include "support/wallet_forwarding.h"

namespace AuthTests {

// The switchable internet of the tests.
class SwitchReachability : public Platform::Reachability {
public:
    bool IsReachable() const override { return reachable; }
    bool reachable = true;
};

// Forwards every call to the in-process service. A call named in `failures` fails (with
// "<call> failed") as often as its count says; `onCall` sees every call name as it is made.
class ScriptedBackend : public TestSupport::WalletForwarding<Platform::InProcessBackend> {
public:
    explicit ScriptedBackend(std::shared_ptr<Platform::InProcessBackend> inner)
        : WalletForwarding(std::move(inner)) {}

    std::map<std::string, int> failures;
    std::function<void(const std::string&)> onCall;
    bool emptyAroundPlayerAnswer = false;
    std::vector<std::string> calls;
    std::vector<std::string> displayNamesSent;

    bool HasSession() const override { return _inner->HasSession(); }
    std::string SessionAccountId() const override { return _inner->SessionAccountId(); }
    void ClearSession() override { _inner->ClearSession(); }
    void LogOut(Platform::BackendCallback<Platform::BackendDone> done) override {
        calls.push_back("LogOut");
        _inner->LogOut(std::move(done));
    }

    void LoginWithDevice(const Platform::DeviceLoginRequest& request,
                         Platform::BackendCallback<Platform::LoginAnswer> done) override {
        if (Fail("LoginWithDevice", done)) return;
        _inner->LoginWithDevice(request, std::move(done));
    }
    void GetRealtimeToken(const std::string& applicationId,
                          Platform::BackendCallback<Platform::RealtimeTokenAnswer> done) override {
        if (Fail("GetRealtimeToken", done)) return;
        _inner->GetRealtimeToken(applicationId, std::move(done));
    }
    void GetAccountInfo(const std::string& accountId,
                        Platform::BackendCallback<Platform::AccountInfo> done) override {
        if (Fail("GetAccountInfo", done)) return;
        _inner->GetAccountInfo(accountId, std::move(done));
    }
    void GetUserData(const Platform::UserDataRequest& request,
                     Platform::BackendCallback<Platform::UserDataMap> done) override {
        if (Fail("GetUserData", done)) return;
        _inner->GetUserData(request, std::move(done));
    }
    void UpdateUserData(const Platform::UserDataMap& data,
                        Platform::BackendCallback<Platform::BackendDone> done) override {
        if (Fail("UpdateUserData", done)) return;
        _inner->UpdateUserData(data, std::move(done));
    }
    void UpdateStatistics(const std::vector<Platform::StatisticUpdate>& updates,
                          Platform::BackendCallback<Platform::BackendDone> done) override {
        if (Fail("UpdateStatistics", done)) return;
        _inner->UpdateStatistics(updates, std::move(done));
    }
    void UpdateDisplayName(const std::string& displayName,
                           Platform::BackendCallback<Platform::DisplayNameAnswer> done) override {
        displayNamesSent.push_back(displayName);
        if (Fail("UpdateDisplayName", done)) return;
        _inner->UpdateDisplayName(displayName, std::move(done));
    }
    void UpdateAvatarUrl(const std::string& avatarUrl,
                         Platform::BackendCallback<Platform::BackendDone> done) override {
        if (Fail("UpdateAvatarUrl", done)) return;
        _inner->UpdateAvatarUrl(avatarUrl, std::move(done));
    }
    void GetLeaderboard(const Platform::LeaderboardRequest& request,
                        Platform::BackendCallback<Platform::LeaderboardAnswer> done) override {
        lastLeaderboardRequest = request;
        if (Fail("GetLeaderboard", done)) return;
        _inner->GetLeaderboard(request, std::move(done));
    }
    void GetLeaderboardAroundPlayer(
        const Platform::LeaderboardAroundPlayerRequest& request,
        Platform::BackendCallback<Platform::LeaderboardAnswer> done) override {
        lastAroundRequest = request;
        if (Fail("GetLeaderboardAroundPlayer", done)) return;
        if (emptyAroundPlayerAnswer) {
            Platform::MainThread().Post([done] {
                done(Platform::BackendResult<Platform::LeaderboardAnswer>::Success({}));
            });
            return;
        }
        _inner->GetLeaderboardAroundPlayer(request, std::move(done));
    }
    void GetFriends(const Platform::FriendsRequest& request,
                    Platform::BackendCallback<Platform::FriendsAnswer> done) override {
        if (Fail("GetFriends", done)) return;
        _inner->GetFriends(request, std::move(done));
    }

    int Count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }

    Platform::LeaderboardRequest lastLeaderboardRequest;
    Platform::LeaderboardAroundPlayerRequest lastAroundRequest;

private:
    template <class T>
    bool Fail(const std::string& call, const Platform::BackendCallback<T>& done) {
        calls.push_back(call);
        if (onCall) onCall(call);
        auto it = failures.find(call);
        if (it == failures.end() || it->second == 0) return false;
        --it->second;
        Platform::MainThread().Post([done, call] {
            if (done)
                done(Platform::BackendResult<T>::Failure(Platform::BackendErrorCode::ServiceError,
                                                         call + " failed"));
        });
        return true;
    }
};

class AuthTest : public ::testing::Test {
protected:
    static constexpr float kStep = 0.05f;
    static constexpr const char* kDevice = "device-A";
    static constexpr int kAvatars = 4;

    void SetUp() override {
        Platform::SetLogToStderr(false);
        Platform::SeedRandom(1234);
        Platform::SetPreferences(std::make_shared<Platform::MemoryPreferenceStore>());
        reachability = std::make_shared<SwitchReachability>();
        Platform::SetReachability(reachability);
        service = std::make_shared<Platform::InProcessBackend>();
        backend = std::make_shared<ScriptedBackend>(service);
        Platform::SetGameBackend(backend);
        realtime = std::make_shared<Platform::DisconnectedRealtimeClient>();
        // As the app's realtime manager does: the login's credentials go to its client.
        credentials = Auth::AuthManager::RealtimeCredentialsChanged.Add(
            [this] { Auth::AuthManager::ApplyRealtimeCredentials(*realtime); });
        banners = std::make_shared<Platform::FakeBannerAdNetwork>();
        videos = std::make_shared<Platform::FakeRewardedVideoNetwork>();
        Platform::SetBannerAdNetwork(banners);
        Platform::SetRewardedVideoNetwork(videos);
        Auth::AuthManager::SetDeviceIdSource([] { return std::string(kDevice); });

        auto owned = std::make_unique<Engine::HeadlessBackend>(kStep);
        headless = owned.get();
        Engine::RuntimeOptions options;
        options.fixedDeltaTime = kStep;
        runtime = std::make_unique<Engine::Runtime>(std::move(owned), options);

        ResourceManager::SceneContent content;
        content.sampleAvatars.resize(kAvatars);
        Engine::SceneObject::Create("ResourceManager")
            ->AddComponent<ResourceManager>(std::move(content))
            ->sceneObject()
            .DontDestroyOnLoad();

        loggedIn = Auth::AuthManager::LoggedIn.Add([this] {
            events.push_back("LoggedIn@read" + std::to_string(backend->Count("GetAccountInfo")));
        });
        loggedOut = Auth::AuthManager::LoggedOut.Add([this] { events.push_back("LoggedOut"); });
    }

    void TearDown() override {
        Auth::AuthManager::LoggedIn.Remove(loggedIn);
        Auth::AuthManager::LoggedOut.Remove(loggedOut);
        Auth::AuthManager::SetPlayer(nullptr);
        Auth::AuthManager::SetPlayerId("");
        Auth::AuthManager::SetDeviceIdSource(nullptr);
        runtime.reset();
        while (Platform::MainThread().Drain() > 0) {
        }
        Platform::SetGameBackend(nullptr);
        Auth::AuthManager::RealtimeCredentialsChanged.Remove(credentials);
        Platform::SetReachability(nullptr);
        Platform::SetBannerAdNetwork(nullptr);
        Platform::SetRewardedVideoNetwork(nullptr);
        Platform::SetPreferences(nullptr);
        Platform::SetLogToStderr(true);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Step();
    }
    void RunFor(float seconds) { Frames(int(seconds / kStep + 0.5f)); }

    // Answers every pending backend call, and those they lead to.
    void DrainAll() {
        for (int round = 0; round < 200 && Platform::MainThread().Drain() > 0; ++round) {
        }
    }

    // An account for kDevice made earlier, with the given name and avatar (empty: unset) and
    // 250 coins; the session is dropped again so the login under test starts from scratch.
    std::string MakeReturningAccount(const std::string& name, const std::string& avatar) {
        std::string id;
        service->LoginWithDevice({Auth::AuthManager::TitleId(), kDevice, true},
                                 [&](const auto& r) { id = r.Value.AccountId; });
        DrainAll();
        service->UpdateUserData({{"Coins", "250"}}, nullptr);
        if (!name.empty()) service->UpdateDisplayName(name, nullptr);
        if (!avatar.empty()) service->UpdateAvatarUrl(avatar, nullptr);
        DrainAll();
        service->ClearSession();
        return id;
    }

    // Puts an account on the leaderboard with this experience.
    std::string AddRankedAccount(const std::string& device, const std::string& name,
                                 std::int32_t experience) {
        Platform::InProcessBackend other = service->NewClient();
        std::string id;
        other.LoginWithDevice({"T", device, true}, [&](const auto& r) { id = r.Value.AccountId; });
        DrainAll();
        other.UpdateDisplayName(name, nullptr);
        other.UpdateAvatarUrl("local/1", nullptr);
        other.UpdateStatistics({{"Experience", experience}, {"GameWon", experience / 10}}, nullptr);
        DrainAll();
        return id;
    }

    // A guest login whose outcome is written into `outcomes` ("ok" or "error(<message>)").
    Auth::AuthManager::ErrorCompletion Completion() {
        return MakeTask<Auth::BackendErrorOpt>([this](Auth::BackendErrorOpt error) {
            outcomes.push_back(error ? "error(" + error->Message + ")" : "ok");
        });
    }

    std::shared_ptr<SwitchReachability> reachability;
    std::shared_ptr<Platform::InProcessBackend> service;
    std::shared_ptr<ScriptedBackend> backend;
    std::shared_ptr<Platform::DisconnectedRealtimeClient> realtime;
    EventToken credentials = 0;
    std::shared_ptr<Platform::FakeBannerAdNetwork> banners;
    std::shared_ptr<Platform::FakeRewardedVideoNetwork> videos;
    Engine::HeadlessBackend* headless = nullptr;
    std::unique_ptr<Engine::Runtime> runtime;
    std::vector<std::string> events;
    std::vector<std::string> outcomes;
    EventToken loggedIn = 0, loggedOut = 0;
};

using Lines = std::vector<std::string>;

}  // namespace AuthTests
