#pragma once
// The one place where the game's authored content is reached: room groups and their stakes,
// coin packs, board themes, the built-in sample avatars with their "local/{i}" addresses, the
// fake opponents, and the backend settings. A Singleton component: the first one registers
// itself and survives scene changes; the class-level queries below reach it and answer empty
// (no groups, no picture, not initialized) while none exists.
//
// What a scene would set in the editor is handed to the constructor as SceneContent; the
// room group and coin pack assets that are not set there are loaded on first use.
// Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game_data/bundle/content_data.h"
#include "game_data/backend_settings.h"
#include "game_data/fake_player_data.h"
#include "game_data/theme_data.h"
#include "game_data/economy/coins_items_scriptable.h"
#include "game_data/economy/game_room_groups_info_scriptable.h"
#include "platform/render/sprite.h"
#include "shell/inilizable.h"
#include "shell/singleton.h"

class ResourceManager : public Singleton<ResourceManager>, public IInilizable<> {
public:
    struct SceneContent {
        std::shared_ptr<const GameRoomGroupsInfoScriptable> gameRoomGroupsInfoScriptable;
        std::shared_ptr<const Model::CoinsItemsScriptable> coinsItemsScriptable;
        Model::ThemeList themes;
        std::vector<Engine::SpritePtr> sampleAvatars;  // picture i has the address "local/i"
        std::vector<FakePlayerData> fakePlayerDatas;

        // Everything from the loaded bundle, the avatar PNG files decoded into pictures;
        // throws Content::ContentError for a picture that cannot be decoded.
        static SceneContent FromBundle(const Content::ContentData& bundle);
    };

    ResourceManager() = default;  // every list empty, assets loaded on first use
    explicit ResourceManager(SceneContent content);

    // The registered instance, or a new object "ResourceManager" holding the whole bundle
    // (ContentData::Load, which throws Content::ContentError for a bad asset).
    static Engine::Handle<ResourceManager> Create();

    // IInilizable: takes the coin packs into the coin item list, once.
    bool Initialized() const override { return _initialized; }
    void Init() override;

    // The two assets, loaded by name from the built-in resources on first use.
    std::shared_ptr<const GameRoomGroupsInfoScriptable> GameRoomGroupInfoScriptable();
    std::shared_ptr<const Model::CoinsItemsScriptable> CoinsItemsScriptable();

    // Class-level queries ----------------------------------------------------------------
    // Looked up anew on every call, so an edited settings file takes effect at once.
    static Content::BackendSettings BackendSettings();
    // Copies of the groups in the asset's order.
    static std::vector<GameRoomGroupGroupInfo> GameRoomGroupInfos();
    // The first group whose id equals `id` exactly.
    static std::optional<GameRoomGroupGroupInfo> GetRoomGroupInfoById(const std::string& id);
    static std::vector<std::shared_ptr<Model::ICoinItem>> CoinsItems();
    static Model::ThemeList Themes();
    static std::vector<Engine::SpritePtr> SampleAvatars();
    // "local/0", "local/1", ... one per sample avatar, computed afresh.
    static std::vector<std::string> SampleAvatarUrls();
    // The sample avatar whose address equals `url` exactly (case-sensitive), or null.
    static Engine::SpritePtr GetAvatarByUrl(const std::string& url);
    static std::vector<FakePlayerData> FakePlayerDatas();
    // True when an instance is registered and has initialized.
    static bool InstanceInitialized();

protected:
    void Awake() override;

private:
    std::shared_ptr<const GameRoomGroupsInfoScriptable> _gameRoomGroupsInfoScriptable;
    std::shared_ptr<const Model::CoinsItemsScriptable> _coinsItemsScriptable;
    Model::ThemeList _themes;
    std::vector<Engine::SpritePtr> _sampleAvatars;
    std::vector<FakePlayerData> _fakePlayerDatas;
    std::vector<std::shared_ptr<Model::ICoinItem>> _coinsItems;
    bool _initialized = false;
};
