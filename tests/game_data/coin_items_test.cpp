#include <gtest/gtest.h>

#include "game_data/economy/coins_items_scriptable.h"
#include "fixtures.h"

TEST(CoinPacks, IteratingTheAssetAndReadingCoinItemsGiveTheSamePacksInOrder) {
    TempAssets assets;
    Fixtures::WritePictures(assets);
    assets.Write(
        "CoinsItemsScriptable.json",
        Fixtures::Coins(Fixtures::Coin(3, "Small", 1000) + "," + Fixtures::Coin(1, "Big", 2500.5) +
                        "," + Fixtures::Coin(2, "Huge", 90000)));
    auto packs = Model::CoinsItemsScriptable::Load();

    std::vector<const Model::ICoinItem*> iterated;
    for (const auto& item : packs) iterated.push_back(item.get());
    std::vector<const Model::ICoinItem*> listed;
    for (const auto& item : packs.CoinItems()) listed.push_back(item.get());
    EXPECT_EQ(iterated, listed);

    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0]->Id(), 3);
    EXPECT_EQ(listed[0]->Name(), "Small");
    EXPECT_FLOAT_EQ(listed[1]->Value(), 2500.5f);
    EXPECT_EQ(listed[2]->Id(), 2);
    EXPECT_EQ(listed[2]->Icon(), (assets.Directory() / "art/pack.png").string());
}

TEST(CoinPacks, PacksAreSharedSoAnEditIsSeenByEveryHolder) {
    TempAssets assets;
    Fixtures::WritePictures(assets);
    assets.Write("CoinsItemsScriptable.json", Fixtures::Coins(Fixtures::Coin(1, "Small", 1000)));
    auto packs = Model::CoinsItemsScriptable::Load();
    auto held = packs.CoinItems();  // what the resource manager copies into its own list
    held[0]->SetName("Renamed");
    held[0]->SetValue(42);
    EXPECT_EQ(packs.begin()->get()->Name(), "Renamed");
    EXPECT_FLOAT_EQ(packs.CoinItems()[0]->Value(), 42.0f);
}
