#include "account/auth_manager.h"

#include "content/resource_manager.h"
#include "platform/engine/scene_object.h"
#include "shell/pref_manager.h"
#include "shell/singleton.h"

namespace Auth {

Engine::Handle<AuthManager> AuthManager::Instance() {
    return SingletonDetail::IsAlive(_instance) ? _instance : Engine::Handle<AuthManager>();
}

void AuthManager::SetPlayer(Model::PlayerPtr player) {
    const bool had = _player != nullptr;
    _player = std::move(player);
    const bool has = _player != nullptr;
    if (!had && has) LoggedIn.Invoke();
    if (had && !has) LoggedOut.Invoke();
}

LoginMethod AuthManager::CurrentOrLastLoginMethod() {
    return static_cast<LoginMethod>(PrefManager::GetInt(PrefKeys::CURRENT_OR_LAST_LOGIN_METHOD,
                                                        std::int32_t(LoginMethod::None)));
}

void AuthManager::SetCurrentOrLastLoginMethod(LoginMethod method) {
    PrefManager::SetInt(PrefKeys::CURRENT_OR_LAST_LOGIN_METHOD, std::int32_t(method));
}

std::string AuthManager::TitleId() {
    return ResourceManager::BackendSettings().TitleId;
}

Model::PlayerPtr AuthManager::CreateOfflinePlayer() {
    auto player = std::make_shared<Model::Player>();
    player->SetId(OFFLINE_ID);
    player->SetName(OFFLINE_ID);
    player->SetAvatarUrl("");
    player->SetPlayerData(Model::PlayerData{INITIAL_COINS});
    player->SetPlayerStatics(Model::PlayerStatics{});
    return player;
}

void AuthManager::Awake() {
    if (!SingletonDetail::IsAlive(_instance)) {
        _instance = SelfAs<AuthManager>();
        sceneObject().DontDestroyOnLoad();
    } else if (_instance.Get() != this) {
        Engine::SceneObject::Destroy(SceneObjectHandle());
    }
}

}  // namespace Auth
