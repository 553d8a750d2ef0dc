// The resource manager: sample avatar addresses, first-use loading, Init once, and the
// class-level queries with and without an instance.
#include "game_data/temp_assets.h"
#include "content_runtime_fixture.h"

namespace ContentRuntimeTests {
namespace {

using ResourceManagerTest = ContentRuntimeTest;

TEST_F(ResourceManagerTest, ThreeSampleAvatarsHaveTheAddressesZeroToTwo) {
    AddResourceManager(3);
    EXPECT_EQ(ResourceManager::SampleAvatarUrls(),
              (std::vector<std::string>{"local/0", "local/1", "local/2"}));
}

TEST_F(ResourceManagerTest, AvatarLookupByAddressIsExact) {
    AddResourceManager(3);
    struct Case {
        const char* url;
        int picture;  // -1: none
    };
    for (const Case& c : {Case{"local/0", 0}, Case{"local/2", 2}, Case{"local/3", -1},
                          Case{"LOCAL/0", -1}, Case{"Local/0", -1}, Case{"local/00", -1},
                          Case{"local/0 ", -1}, Case{"local/-1", -1}, Case{"", -1}}) {
        SCOPED_TRACE(c.url);
        auto found = ResourceManager::GetAvatarByUrl(c.url);
        if (c.picture < 0)
            EXPECT_EQ(found, nullptr);
        else
            EXPECT_EQ(found, sampleAvatars[c.picture]);
    }
}

TEST_F(ResourceManagerTest, InitRunsOnceAtCreationAndASecondInitChangesNothing) {
    auto manager = AddResourceManager();
    EXPECT_TRUE(manager->Initialized());
    EXPECT_TRUE(ResourceManager::InstanceInitialized());
    auto before = ResourceManager::CoinsItems();
    ASSERT_EQ(before.size(), 2u);
    manager->Init();
    EXPECT_EQ(ResourceManager::CoinsItems(), before);
    EXPECT_EQ(before[0]->Name(), "Handful");
    EXPECT_EQ(before[1]->Name(), "Chest");
}

TEST_F(ResourceManagerTest, WithoutAnInstanceEveryQueryIsEmpty) {
    EXPECT_FALSE(ResourceManager::InstanceInitialized());
    EXPECT_TRUE(ResourceManager::SampleAvatarUrls().empty());
    EXPECT_EQ(ResourceManager::GetAvatarByUrl("local/0"), nullptr);
    EXPECT_TRUE(ResourceManager::GameRoomGroupInfos().empty());
    EXPECT_FALSE(ResourceManager::GetRoomGroupInfoById("anything").has_value());
    EXPECT_TRUE(ResourceManager::CoinsItems().empty());
    EXPECT_TRUE(ResourceManager::FakePlayerDatas().empty());
}

TEST_F(ResourceManagerTest, ALaterCopyRemovesItselfAndTheFirstKeepsItsContent) {
    auto first = AddResourceManager(3);
    ResourceManager::SceneContent other;
    other.sampleAvatars = {Engine::Sprite::Create(1, 1)};
    other.coinsItemsScriptable = std::make_shared<const Model::CoinsItemsScriptable>();
    auto copy = Engine::SceneObject::Create("ResourceManager copy");
    copy->AddComponent<ResourceManager>(std::move(other));
    Frames(1);
    EXPECT_FALSE(copy);
    EXPECT_EQ(ResourceManager::Instance(), first);
    EXPECT_EQ(ResourceManager::SampleAvatarUrls().size(), 3u);
    EXPECT_TRUE(first->sceneObject().IsPersistent());
}

// Nothing set in the scene: the room groups and coin packs come from the assets.
TEST_F(ResourceManagerTest, AssetsNotSetInTheSceneAreLoadedOnFirstUse) {
    auto object = Engine::SceneObject::Create("ResourceManager");
    auto manager = object->AddComponent<ResourceManager>();
    auto packs = Model::CoinsItemsScriptable::Load();
    ASSERT_EQ(ResourceManager::CoinsItems().size(), packs.size());
    EXPECT_EQ(ResourceManager::CoinsItems()[0]->Name(), packs.CoinItems()[0]->Name());

    auto groups = ResourceManager::GameRoomGroupInfos();
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(manager->GameRoomGroupInfoScriptable(), manager->GameRoomGroupInfoScriptable());
    const std::string lastId = groups.back().Id();
    auto found = ResourceManager::GetRoomGroupInfoById(lastId);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->BetAmount(), groups.back().BetAmount());
    EXPECT_FALSE(ResourceManager::GetRoomGroupInfoById(lastId + "x").has_value());

    // Reads hand out copies: a count set on one never shows in the next read.
    groups[0].SetPlayerCount(42);
    EXPECT_EQ(ResourceManager::GameRoomGroupInfos()[0].PlayerCount(), 0);
}

TEST_F(ResourceManagerTest, TheRepositoryBundleGivesEveryAvatarAsADecodedPicture) {
    auto manager = ResourceManager::Create();
    ASSERT_TRUE(manager);
    auto bundle = Content::ContentData::Load();
    auto avatars = ResourceManager::SampleAvatars();
    ASSERT_EQ(avatars.size(), bundle.SampleAvatars.Pictures.size());
    for (const auto& avatar : avatars) {
        ASSERT_NE(avatar, nullptr);
        EXPECT_GT(avatar->Width(), 0);
    }
    EXPECT_EQ(ResourceManager::FakePlayerDatas(), bundle.FakePlayers);
    EXPECT_EQ(ResourceManager::Themes().size(), bundle.Themes.size());
    EXPECT_EQ(ResourceManager::Create(), manager);  // a second call keeps the first
}

TEST_F(ResourceManagerTest, BackendSettingsAreReadAnewAtEachUse) {
    TempAssets assets;
    auto settings = [](const char* title) {
        return std::string("{\"TitleId\": \"") + title +
               "\", \"BackendAddress\": \"127.0.0.1:1\", \"RealtimeAppId\": \"rt\"}";
    };
    assets.Write("BackendSettings.json", settings("FIRST"));
    EXPECT_EQ(ResourceManager::BackendSettings().TitleId, "FIRST");
    assets.Write("BackendSettings.json", settings("SECOND"));
    EXPECT_EQ(ResourceManager::BackendSettings().TitleId, "SECOND");
}

}  // namespace
}  // namespace ContentRuntimeTests
