#pragma once
// The coin store: one tile per coin pack, in the order of the pack asset, built once the
// resource manager is ready. Tapping a tile buys the pack (CoinShop::BuyCoins) behind the
// shared busy overlay. While no player is logged in the tiles are dimmed, refuse taps and
// a notice says why; a purchase that the store refuses shows "Store unavailable".
// Creating the panel puts it in the shared UI manager's coin store slot. Main thread only.
#include <functional>
#include <memory>
#include <vector>

#include "economy/coins_item_tile_ui.h"
#include "platform/engine/handle.h"
#include "screens/progress_panel.h"
#include "screens/show_hidable.h"

namespace Engine {
class OpacityGroup;
class SceneObject;
class Text;
}  // namespace Engine

class CoinsItemsPanel : public Shared::UI::ShowHidable {
public:
    static constexpr const char* LOGIN_NOTICE = "Log in to get coins.";
    static constexpr const char* BUY_CAPTION = "Buy";

    using TileTemplate =
        std::function<Engine::Handle<CoinsItemTileUI>(Engine::Handle<Engine::SceneObject>)>;

    CoinsItemsPanel(Engine::Handle<Engine::SceneObject> contentPanel,
                    TileTemplate coinItemTileTemplate,
                    Engine::Handle<Engine::OpacityGroup> tilesGroup,
                    Engine::Handle<Engine::Text> noticeTxt)
        : _contentPanel(std::move(contentPanel)),
          _coinItemTileTemplate(std::move(coinItemTileTemplate)),
          _tilesGroup(std::move(tilesGroup)),
          _noticeTxt(std::move(noticeTxt)) {}

    // The hidden panel under `parent` (a Canvas), its close button bound.
    static Engine::Handle<CoinsItemsPanel> Create(Engine::Handle<Engine::SceneObject> parent);

    // Builds the tiles as soon as the resource manager reports Initialized (at once when
    // it already does); called by Create.
    void BuildTilesWhenReady();

    // The shared busy overlay (empty without a shared UI manager).
    static Engine::Handle<Shared::UI::ProgressPanel> ProgressPanel();

    const std::vector<Engine::Handle<CoinsItemTileUI>>& Tiles() const { return _tileList; }
    bool TilesBuilt() const { return _tilesBuilt; }
    // Whether taps on the tiles buy now (a player is logged in).
    bool Buyable() const;
    const Engine::Handle<Engine::Text>& NoticeTxt() const { return _noticeTxt; }

    void CoinsItemTileUIOnClicked(CoinsItemTileUI& sender, const CoinsItemTileUI::EmptyEventArgs&);
    // Asks for a full-screen advert, then hides with animation.
    void Close();

protected:
    void OnEnable() override;
    void Update() override;

private:
    // The purchase itself, once the player confirmed it.
    void Buy(std::shared_ptr<Model::ICoinItem> item);
    void BuildTiles();
    void RefreshLook();

    Engine::Handle<Engine::SceneObject> _contentPanel;
    TileTemplate _coinItemTileTemplate;
    std::vector<Engine::Handle<CoinsItemTileUI>> _tileList;
    Engine::Handle<Engine::OpacityGroup> _tilesGroup;
    Engine::Handle<Engine::Text> _noticeTxt;
    bool _tilesBuilt = false;
    bool _buying = false;
    std::string _failure;  // the last failed purchase's reason, shown until the next tap
};
