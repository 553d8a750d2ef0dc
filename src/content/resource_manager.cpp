#include "content/resource_manager.h"

#include "game_data/content_error.h"
#include "game_data/sample_avatars.h"
#include "platform/engine/scene_object.h"

ResourceManager::SceneContent ResourceManager::SceneContent::FromBundle(
    const Content::ContentData& bundle) {
    SceneContent content;
    content.gameRoomGroupsInfoScriptable = bundle.RoomGroups;
    content.coinsItemsScriptable = bundle.CoinPacks;
    content.themes = bundle.Themes;
    const auto& pictures = bundle.SampleAvatars.Pictures;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        auto sprite = Engine::Sprite::Load(pictures[i]);
        if (!sprite)
            throw Content::ContentError(std::string(Content::SAMPLE_AVATARS_FILE_NAME) + ".json",
                                        "avatars[" + std::to_string(i) + "]",
                                        "cannot decode the picture " + pictures[i]);
        content.sampleAvatars.push_back(std::move(sprite));
    }
    content.fakePlayerDatas = bundle.FakePlayers;
    return content;
}

ResourceManager::ResourceManager(SceneContent content)
    : _gameRoomGroupsInfoScriptable(std::move(content.gameRoomGroupsInfoScriptable)),
      _coinsItemsScriptable(std::move(content.coinsItemsScriptable)),
      _themes(std::move(content.themes)),
      _sampleAvatars(std::move(content.sampleAvatars)),
      _fakePlayerDatas(std::move(content.fakePlayerDatas)) {}

Engine::Handle<ResourceManager> ResourceManager::Create() {
    if (auto existing = Instance()) return existing;
    auto object = Engine::SceneObject::Create("ResourceManager");
    object->AddComponent<ResourceManager>(SceneContent::FromBundle(Content::ContentData::Load()));
    return Instance();
}

void ResourceManager::Awake() {
    Singleton<ResourceManager>::Awake();
    if (!IsInstance()) return;
    Init();
}

void ResourceManager::Init() {
    if (_initialized) return;
    for (const auto& item : *CoinsItemsScriptable()) _coinsItems.push_back(item);
    _initialized = true;
}

std::shared_ptr<const GameRoomGroupsInfoScriptable> ResourceManager::GameRoomGroupInfoScriptable() {
    if (!_gameRoomGroupsInfoScriptable) {
        // The groups name their themes: resolve them against the scene's, or the asset's.
        const Model::ThemeList themes = _themes.empty() ? Content::LoadThemes() : _themes;
        _gameRoomGroupsInfoScriptable = std::make_shared<const GameRoomGroupsInfoScriptable>(
            GameRoomGroupsInfoScriptable::Load(themes));
    }
    return _gameRoomGroupsInfoScriptable;
}

std::shared_ptr<const Model::CoinsItemsScriptable> ResourceManager::CoinsItemsScriptable() {
    if (!_coinsItemsScriptable)
        _coinsItemsScriptable = std::make_shared<const Model::CoinsItemsScriptable>(
            Model::CoinsItemsScriptable::Load());
    return _coinsItemsScriptable;
}

Content::BackendSettings ResourceManager::BackendSettings() {
    return Content::BackendSettings::Load();
}

std::vector<GameRoomGroupGroupInfo> ResourceManager::GameRoomGroupInfos() {
    auto instance = Instance();
    if (!instance) return {};
    return instance->GameRoomGroupInfoScriptable()->GameRoomInfos();
}

std::optional<GameRoomGroupGroupInfo> ResourceManager::GetRoomGroupInfoById(const std::string& id) {
    auto instance = Instance();
    if (!instance) return std::nullopt;
    for (const auto& group : *instance->GameRoomGroupInfoScriptable())
        if (group.Id() == id) return group;
    return std::nullopt;
}

std::vector<std::shared_ptr<Model::ICoinItem>> ResourceManager::CoinsItems() {
    auto instance = Instance();
    return instance ? instance->_coinsItems : std::vector<std::shared_ptr<Model::ICoinItem>>{};
}

Model::ThemeList ResourceManager::Themes() {
    auto instance = Instance();
    return instance ? instance->_themes : Model::ThemeList{};
}

std::vector<Engine::SpritePtr> ResourceManager::SampleAvatars() {
    auto instance = Instance();
    return instance ? instance->_sampleAvatars : std::vector<Engine::SpritePtr>{};
}

std::vector<std::string> ResourceManager::SampleAvatarUrls() {
    std::vector<std::string> urls;
    const std::size_t count = SampleAvatars().size();
    for (std::size_t i = 0; i < count; ++i) urls.push_back(Content::SampleAvatarUrl(i));
    return urls;
}

Engine::SpritePtr ResourceManager::GetAvatarByUrl(const std::string& url) {
    const auto urls = SampleAvatarUrls();
    for (std::size_t i = 0; i < urls.size(); ++i)
        if (urls[i] == url) return SampleAvatars()[i];
    return nullptr;
}

std::vector<FakePlayerData> ResourceManager::FakePlayerDatas() {
    auto instance = Instance();
    return instance ? instance->_fakePlayerDatas : std::vector<FakePlayerData>{};
}

bool ResourceManager::InstanceInitialized() {
    auto instance = Instance();
    return instance && instance->Initialized();
}
