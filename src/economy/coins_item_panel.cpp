#include "economy/coins_item_panel.h"

#include "ads/ads_manager.h"
#include "content/resource_manager.h"
#include "economy/coin_shop.h"
#include "economy/side_panel_frame.h"
#include "platform/engine/scene_object.h"
#include "platform/render/fonts.h"
#include "platform/render/palette.h"
#include "platform/widgets/button.h"
#include "platform/widgets/list_layout.h"
#include "platform/widgets/opacity_group.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/scroll_view.h"
#include "platform/widgets/text.h"
#include "shell/late_call.h"
#include "screens/shared_ui_manager.h"
#include "screens/ui_style.h"

using namespace Engine;
namespace Style = Shared::UI::Style;

Handle<CoinsItemsPanel> CoinsItemsPanel::Create(Handle<SceneObject> parent) {
    auto frame =
        Shared::UI::BuildSidePanelFrame(parent, "CoinsItemsPanel", "Coin Store", {640, 1000});
    const Rect body = frame.body;

    Handle<Text> subtitle = Style::AddLabel(frame.card, "Subtitle", {body.x, body.y, body.w, 40},
                                            "Top up your coins to play for higher stakes.",
                                            FontSize::Small, false, Style::MutedInk);
    subtitle->wrap = false;

    const float noticeH = 44;
    Handle<SceneObject> viewport = CreateUiObject(
        "Scroll", frame.card, {body.x, body.y + 56, body.w, body.h - 56 - noticeH - 8});
    Handle<ScrollView> scroll = viewport->AddComponent<ScrollView>();
    Handle<SceneObject> content = CreateUiObject("Content", viewport, {0, 0, body.w, 10}, {0, 0});
    Handle<ListLayout> layout = content->AddComponent<ListLayout>();
    layout->spacing = 12;
    layout->fitContent = true;
    scroll->content = content;
    Handle<OpacityGroup> group = content->AddComponent<OpacityGroup>();

    Handle<Text> notice =
        Style::AddLabel(frame.card, "Notice", {body.x, body.y + body.h - noticeH, body.w, noticeH},
                        "", FontSize::Small, true, Palette::Accent);

    const float tileWidth = body.w;
    Handle<CoinsItemsPanel> panel = frame.panel->AddComponent<CoinsItemsPanel>(
        content,
        [tileWidth](Handle<SceneObject> into) { return CoinsItemTileUI::Create(into, tileWidth); },
        group, notice);
    panel->anim = frame.animator;
    frame.closeButton->onClick.AddListener([panel] {
        if (panel) panel->Close();
    });
    panel->BuildTilesWhenReady();
    if (auto shared = Shared::UIManager::Instance()) shared->SetCoinsItemPanel(panel);
    return panel;
}

Handle<Shared::UI::ProgressPanel> CoinsItemsPanel::ProgressPanel() {
    return Shared::UIManager::ProgressPanel();
}

void CoinsItemsPanel::BuildTilesWhenReady() {
    // The packs come from the resource manager; wait until it is ready. The wait lives
    // beside the panel, so it goes with the panel's scene.
    auto self = SelfAs<CoinsItemsPanel>();
    Handle<LateCall> call = LateCall::Create();
    call->sceneObject().SetParent(sceneObject().Parent());
    call->Call([] { return ResourceManager::InstanceInitialized(); },
               [self] {
                   if (self) self->BuildTiles();
               });
}

void CoinsItemsPanel::OnEnable() {
    RefreshLook();
}

void CoinsItemsPanel::BuildTiles() {
    if (_tilesBuilt || !_contentPanel) return;
    _tilesBuilt = true;
    auto self = SelfAs<CoinsItemsPanel>();
    for (const auto& item : ResourceManager::CoinsItems()) {
        Handle<CoinsItemTileUI> tile = _coinItemTileTemplate(_contentPanel);
        if (!tile) continue;
        tile->SetMViewModel({item});
        tile->transform().localScale = {1, 1};
        _tileList.push_back(tile);
        tile->Clicked.Add(
            [self](CoinsItemTileUI& sender, const CoinsItemTileUI::EmptyEventArgs& e) {
                if (self) self->CoinsItemTileUIOnClicked(sender, e);
            });
    }
    RefreshLook();
}

bool CoinsItemsPanel::Buyable() const {
    return CoinShop::Player() != nullptr;
}

void CoinsItemsPanel::RefreshLook() {
    const bool buyable = Buyable();
    if (_tilesGroup) {
        _tilesGroup->alpha = buyable ? 1.0f : 0.45f;
        _tilesGroup->interactable = buyable;
    }
    if (!_noticeTxt) return;
    if (!buyable)
        _noticeTxt->text = LOGIN_NOTICE;
    else if (_tilesBuilt && _tileList.empty())
        _noticeTxt->text = "No coin packs are on offer right now.";
    else
        _noticeTxt->text = _failure;
}

void CoinsItemsPanel::Update() {
    RefreshLook();  // follows logins and log-outs while the store is open
}

void CoinsItemsPanel::CoinsItemTileUIOnClicked(CoinsItemTileUI& sender,
                                               const CoinsItemTileUI::EmptyEventArgs&) {
    if (_buying || !Buyable()) return;  // one purchase at a time
    auto item = sender.MViewModel().CoinItem;
    if (!item) return;
    const auto& store = CoinShop::Store();
    if (!store) return Buy(item);  // the purchase fails and says why
    auto self = SelfAs<CoinsItemsPanel>();
    CoinShop::ConfirmPurchase("Buy " + item->Name() + "?",
                              std::to_string(CoinShop::PackCoins(*item)) + " coins",
                              store->PriceOf(*item), BUY_CAPTION, [self, item] {
                                  if (self) self->Buy(item);
                              });
}

void CoinsItemsPanel::Buy(std::shared_ptr<Model::ICoinItem> item) {
    if (_buying || !Buyable() || !item) return;
    _buying = true;
    _failure.clear();
    auto progress = ProgressPanel();
    if (progress) {
        progress->SetBackgroundAlpha(0.5f);
        if (!progress->Showing()) progress->Show(true, nullptr);
    }
    auto self = SelfAs<CoinsItemsPanel>();
    CoinShop::BuyCoins(item, MakeTask<std::shared_ptr<Model::ICoinItem>, bool>(
                                 [self, progress](std::shared_ptr<Model::ICoinItem>, bool) {
                                     // The outcome is not shown, except a store that is not
                                     // there: the player would wonder why no coins came.
                                     if (progress) progress->Hide(true, nullptr);
                                     if (!self) return;
                                     self->_buying = false;
                                     const std::string& why = CoinShop::LastError();
                                     self->_failure =
                                         why == CoinShop::STORE_UNAVAILABLE ? why : std::string();
                                     self->RefreshLook();
                                 }));
}

void CoinsItemsPanel::Close() {
    if (auto ads = AdsManager::Instance()) ads->ShowFullScreenAd();
    Hide(true, nullptr);
}
