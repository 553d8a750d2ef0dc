// The coin counter's animation frame by frame, and the coin store with and without a
// player.
#include <gtest/gtest.h>

#include "content/resource_manager.h"
#include "economy/coin_shop.h"
#include "economy/coins_item_panel.h"
#include "economy/coins_text.h"
#include "economy/stake_refund_notice.h"
#include "account_rules/wallet_service.h"
#include "platform/backend/in_process_backend.h"
#include "../support/panels_fixture.h"
#include "platform/widgets/opacity_group.h"
#include "platform/widgets/text.h"
#include "screens/shared_panels.h"
#include "screens/shared_ui_manager.h"

namespace PanelTests {
namespace {

class CoinsTextTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        clock->frameTime = 0.125f;  // with speed 2 the count moves 0.25 of the way a frame
        holder = Engine::CreateUiObject("Holder", canvas, {0, 0, 200, 60});
    }
    // The number shown after each of `n` frames.
    std::vector<std::string> Count(int n) {
        std::vector<std::string> shown;
        for (int i = 0; i < n; ++i) {
            Frames(1);
            shown.push_back(text->text);
        }
        return shown;
    }
    Handle<Engine::SceneObject> holder;
    Handle<CoinsText> counter;
    Handle<Engine::Text> text;
    void MakeCounter() {
        counter = CoinsText::Create(holder);
        text = counter->sceneObject().GetComponent<Engine::Text>();
    }
};

using Shown = std::vector<std::string>;

TEST_F(CoinsTextTest, CountsToTheNewValueInHalfASecondEndingExactlyOnIt) {
    auto me = LogInLocal("Me", {}, 1000);
    MakeCounter();
    EXPECT_EQ(text->text, "1000");  // at once when enabled, no count
    Frames(1);
    me->SetPlayerData({2000});
    // Each step goes a growing fraction of the way from the number shown: 1000 + 0.25 *
    // 1000, then + 0.5 of what is left, + 0.75, and the target.
    EXPECT_EQ(Count(5), (Shown{"1250", "1625", "1906", "2000", "2000"}));
    EXPECT_FALSE(counter->Animating());
    EXPECT_EQ(counter->CurrentCoins(), 2000);
}

TEST_F(CoinsTextTest, AChangeDuringACountRestartsFromTheNumberShown) {
    auto me = LogInLocal("Me", {}, 1000);
    MakeCounter();
    Frames(1);
    me->SetPlayerData({2000});
    EXPECT_EQ(Count(1), (Shown{"1250"}));
    me->SetPlayerData({3000});
    EXPECT_EQ(Count(4), (Shown{"1687", "2343", "2835", "3000"}));
}

TEST_F(CoinsTextTest, CountsDownToo) {
    auto me = LogInLocal("Me", {}, 1000);
    MakeCounter();
    Frames(1);
    me->SetPlayerData({0});
    EXPECT_EQ(Count(4), (Shown{"750", "375", "93", "0"}));
}

TEST_F(CoinsTextTest, EnablingShowsTheCurrentCoinsWithoutCounting) {
    auto me = LogInLocal("Me", {}, 1000);
    MakeCounter();
    Frames(1);
    holder->SetActive(false);
    me->SetPlayerData({5000});
    holder->SetActive(true);
    EXPECT_EQ(text->text, "5000");
    Frames(1);
    EXPECT_FALSE(counter->Animating());
}

TEST_F(CoinsTextTest, WithoutAPlayerItShowsADashAndAPlayerAppearsAtOnce) {
    MakeCounter();
    Frames(1);
    EXPECT_EQ(text->text, CoinsText::NO_PLAYER_TEXT);
    LogInLocal("Me", {}, 1500);
    EXPECT_EQ(Count(1), (Shown{"1500"}));
    EXPECT_FALSE(counter->Animating());
    Auth::AuthManager::SetPlayer(nullptr);
    EXPECT_EQ(Count(1), (Shown{CoinsText::NO_PLAYER_TEXT}));
}

class CoinStoreTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        CoinShop::SetStore(std::make_shared<TestCoinStore>());
        auto uiObject = Engine::SceneObject::Create("SharedUI");
        auto shared = uiObject->AddComponent<Shared::UIManager>(
            Shared::UI::BuildAlertDialog(canvas), Shared::UI::BuildProgressPanel(canvas),
            Shared::UI::BuildErrorPanel(canvas));
        (void)shared;
    }
    void TearDown() override {
        CoinShop::SetStore(std::make_shared<TestCoinStore>());
        PanelTest::TearDown();
    }
    void AddResourceManager() {
        ResourceManager::SceneContent content;
        Model::CoinsItemsScriptable::ItemList items = {
            std::make_shared<Model::CoinItem>(1, "Small#Pouch", 99.9f, ""),
            std::make_shared<Model::CoinItem>(2, "Big Chest", 5000, ""),
            std::make_shared<Model::CoinItem>(3, "Tower", 250, "")};
        content.coinsItemsScriptable = std::make_shared<Model::CoinsItemsScriptable>(items);
        Engine::SceneObject::Create("ResourceManager")
            ->AddComponent<ResourceManager>(std::move(content));
    }
    // A tap on a pack and "Buy" in the question that follows.
    void BuyWithTap(const Engine::Handle<Engine::Button>& tile) {
        Tap(tile);
        auto dialog = Shared::UIManager::AlertDialog();
        ASSERT_TRUE(dialog->Showing()) << "a purchase is confirmed first";
        dialog->OnClickedButton(dialog->MViewModel().Buttons.at(1).Action);
        // The question closes first (its "Hide"), then the purchase runs.
        for (int i = 0; i < 40 && dialog->Showing(); ++i) Frames(1);
        ASSERT_FALSE(dialog->Showing());
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& tile : panel->Tiles())
            names.push_back(tile->MViewModel().CoinItem->Name());
        return names;
    }
    Handle<CoinsItemsPanel> panel;
};

TEST_F(CoinStoreTest, TilesWaitForTheResourceManagerAndFollowTheAssetOrder) {
    panel = CoinsItemsPanel::Create(canvas);
    EXPECT_EQ(Shared::UIManager::CoinsItemPanel(), Handle<Shared::UI::ShowHidable>(panel));
    Frames(3);
    EXPECT_FALSE(panel->TilesBuilt());
    AddResourceManager();
    Frames(2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Small#Pouch", "Big Chest", "Tower"}));
    auto name = panel->Tiles()[0]->sceneObject().FindChild("Name")->GetComponent<Engine::Text>();
    EXPECT_EQ(name->text, "Small\nPouch");
    for (const auto& tile : panel->Tiles())
        EXPECT_EQ(tile->transform().localScale, (Engine::Vec2{1, 1}));
}

TEST_F(CoinStoreTest, ATapCreditsThePackWithTheFractionDroppedBehindTheBusyOverlay) {
    AddResourceManager();
    auto me = LogInLocal("Me", {}, 1000);
    panel = CoinsItemsPanel::Create(canvas);
    panel->Show(false, nullptr);
    Frames(2);
    ASSERT_EQ(panel->Tiles().size(), 3u);
    BuyWithTap(panel->Tiles()[0]->TileButton());
    EXPECT_EQ(me->Coins(), 1099);  // 99.9 credits 99
    auto progress = Shared::UIManager::ProgressPanel();
    EXPECT_TRUE(progress->Showing());
    EXPECT_FLOAT_EQ(progress->BackgroundAlpha(), 0.5f);
    Frames(12);  // the backend write answers, the overlay's "Hide" runs out
    EXPECT_FALSE(progress->Showing());
    EXPECT_EQ(backend->FindAccount(me->Id())->UserData.at("Coins"), "1099");
    BuyWithTap(panel->Tiles()[2]->TileButton());
    EXPECT_EQ(me->Coins(), 1349);
}

TEST_F(CoinStoreTest, APurchaseAsksFirstWithThePriceAndCancelBuysNothing) {
    AddResourceManager();
    auto me = LogInLocal("Me", {}, 1000);
    panel = CoinsItemsPanel::Create(canvas);
    panel->Show(false, nullptr);
    Frames(2);
    Tap(panel->Tiles()[1]->TileButton());
    auto dialog = Shared::UIManager::AlertDialog();
    ASSERT_TRUE(dialog->Showing());
    EXPECT_EQ(dialog->MViewModel().Title, "Buy Big Chest?");
    EXPECT_EQ(dialog->MViewModel().Message,
              "5000 coins for free. Test purchase: no payment is taken.");
    ASSERT_EQ(dialog->MViewModel().Buttons.size(), 2u);
    EXPECT_EQ(dialog->MViewModel().Buttons[0].Title, CoinShop::CANCEL);
    EXPECT_EQ(dialog->MViewModel().Buttons[1].Title, CoinsItemsPanel::BUY_CAPTION);
    EXPECT_EQ(me->Coins(), 1000) << "nothing is bought before the answer";
    dialog->OnClickedButton(dialog->MViewModel().Buttons[0].Action);
    for (int i = 0; i < 40 && dialog->Showing(); ++i) Frames(1);
    EXPECT_FALSE(dialog->Showing());
    EXPECT_EQ(me->Coins(), 1000);
}

TEST_F(CoinStoreTest, WithoutAPlayerTheTilesAreDimmedAndATapBuysNothing) {
    AddResourceManager();
    panel = CoinsItemsPanel::Create(canvas);
    panel->Show(false, nullptr);
    Frames(2);
    auto group = panel->Tiles()[0]->sceneObject().Parent()->GetComponent<Engine::OpacityGroup>();
    EXPECT_LT(group->alpha, 1.0f);
    EXPECT_FALSE(group->interactable);
    EXPECT_EQ(panel->NoticeTxt()->text, CoinsItemsPanel::LOGIN_NOTICE);
    backend->ResetCallCounts();
    Tap(panel->Tiles()[1]->TileButton());
    Frames(2);
    EXPECT_FALSE(Shared::UIManager::ProgressPanel()->Showing());
    EXPECT_EQ(backend->TotalCallCount(), 0);

    // Logging in while the store is open makes it usable.
    auto me = LogInLocal("Me", {}, 10);
    Frames(1);
    EXPECT_TRUE(group->interactable);
    EXPECT_EQ(panel->NoticeTxt()->text, "");
    BuyWithTap(panel->Tiles()[1]->TileButton());
    EXPECT_EQ(me->Coins(), 5010);
}

TEST_F(CoinStoreTest, WithoutAStoreAPurchaseShowsStoreUnavailableAndCreditsNothing) {
    AddResourceManager();
    auto me = LogInLocal("Me", {}, 1000);
    CoinShop::SetStore(nullptr);
    panel = CoinsItemsPanel::Create(canvas);
    panel->Show(false, nullptr);
    Frames(2);
    Tap(panel->Tiles()[1]->TileButton());
    Frames(12);
    EXPECT_EQ(me->Coins(), 1000);
    EXPECT_EQ(panel->NoticeTxt()->text, CoinShop::STORE_UNAVAILABLE);
    EXPECT_FALSE(Shared::UIManager::ProgressPanel()->Showing());
}

TEST(CoinShopTest, PackCoinsDropTheFractionAndRefuseNonsense) {
    struct Case {
        float value;
        std::int32_t coins;
    };
    for (const Case& c :
         {Case{99.9f, 99}, Case{1000, 1000}, Case{0.5f, 0}, Case{-5, 0},
          Case{std::numeric_limits<float>::quiet_NaN(), 0}, Case{3e10f, 2147483647}}) {
        SCOPED_TRACE(c.value);
        Model::CoinItem item(1, "x", c.value, "");
        EXPECT_EQ(CoinShop::PackCoins(item), c.coins);
    }
}

TEST_F(CoinStoreTest, AFailedBackendWriteKeepsTheCoinsAndReportsFalse) {
    auto me = LogInLocal("Me", {}, 1000);
    backend->FailNextCalls(1, "down");
    std::optional<bool> result;
    CoinShop::BuyCoins(std::make_shared<Model::CoinItem>(7, "Pack", 500, ""),
                       MakeTask<std::shared_ptr<Model::ICoinItem>, bool>(
                           [&](std::shared_ptr<Model::ICoinItem> item, bool ok) {
                               EXPECT_EQ(item->Id(), 7);
                               result = ok;
                           }));
    Drain();
    EXPECT_EQ(result, std::optional<bool>(false));
    EXPECT_EQ(me->Coins(), 1500);
}

}  // namespace
}  // namespace PanelTests

namespace PanelTests {
namespace {

// With the server's wallet (the in-process stand-in keeping it as the server does): a pack is
// paid by the server from its own catalogue, and a stake it gave back is told once.
class ServerWalletStoreTest : public CoinStoreTest {
protected:
    void SetUp() override {
        CoinStoreTest::SetUp();
        backend = std::make_shared<Platform::InProcessBackend>(
            Platform::InProcessBackend::WithServerWallet());
        Platform::SetGameBackend(backend);
    }
    std::int64_t Stored(const Model::PlayerPtr& player) {
        return backend->FindAccount(player->Id())->Coins;
    }
};

TEST_F(ServerWalletStoreTest, APackIsPaidFromTheServersCatalogueAndNothingIsWritten) {
    AddResourceManager();
    auto me = LogInLocal("Me", {}, 1000);
    panel = CoinsItemsPanel::Create(canvas);
    panel->Show(false, nullptr);
    Frames(2);
    BuyWithTap(panel->Tiles()[0]->TileButton());  // product 1: the asset says 99.9 coins
    Frames(3);
    EXPECT_EQ(Stored(me), 1000 + 1000);  // the server's catalogue decides
    EXPECT_EQ(me->Coins(), 2000);
    EXPECT_EQ(backend->CallCount(Platform::BackendCalls::BuyCoinPack), 1);
    EXPECT_EQ(backend->CallCount(Platform::BackendCalls::UpdateUserData), 0);
    EXPECT_EQ(backend->FindAccount(me->Id())->UserData.count("Coins"), 0u);
}

TEST_F(ServerWalletStoreTest, AStakeTheServerGaveBackIsToldOnceWithTheCoins) {
    auto me = LogInLocal("Me", {}, 1000);
    const std::string other = AddOtherAccount("other-device", "Other", {});
    ASSERT_TRUE(backend->WalletRules().HoldStakes("room-1", me->Id(), other, 500).Ok());
    ASSERT_EQ(backend->WalletRules().RefundOpenHolds("server_restart").size(), 1u);

    TellOfRefundedStakes();
    Frames(2);
    auto dialog = Shared::UIManager::AlertDialog();
    ASSERT_TRUE(dialog->Showing());
    EXPECT_EQ(dialog->MViewModel().Title, "Stake returned");
    EXPECT_EQ(dialog->MViewModel().Message,
              "A match the server could not finish: 250 coins came back to you.");
    EXPECT_EQ(me->Coins(), 1000);
    dialog->OnClickedButton(dialog->MViewModel().Buttons.at(0).Action);
    for (int i = 0; i < 40 && dialog->Showing(); ++i) Frames(1);

    TellOfRefundedStakes();
    Frames(2);
    EXPECT_FALSE(dialog->Showing()) << "each refund is told once";
}

}  // namespace
}  // namespace PanelTests
