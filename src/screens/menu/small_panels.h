#pragma once
// The main menu's small show/hide panels: the menu sheet (its entries open the other
// panels), the notice that online play needs a connection, and the board sizes with their
// tiles. Main thread only.
#include <functional>
#include <vector>

#include "platform/engine/handle.h"
#include "screens/menu/board_tile_ui.h"
#include "screens/show_hidable.h"

namespace MainMenu {

class MenuPanel : public Shared::UI::ShowHidable {
public:
    void OnClickClose() { Hide(true, nullptr); }
};

class OfflinePanel : public Shared::UI::ShowHidable {
public:
    void Show(bool animate, std::function<void()> completed) override {
        ShowHidable::Show(animate, std::move(completed));
    }
};

// Tapping a tile makes it the only highlighted one. Nothing else reads the choice.
class BoardSelectionPanel : public Shared::UI::ShowHidable {
public:
    explicit BoardSelectionPanel(std::vector<Engine::Handle<BoardTileUI>> tiles)
        : _tiles(std::move(tiles)) {}

    void Show(bool animate, std::function<void()> completed) override {
        ShowHidable::Show(animate, std::move(completed));
    }
    void OnClickOk() { Hide(true, nullptr); }

    // The first tile whose highlight is on, or empty.
    Engine::Handle<BoardTileUI> SelectedTile() const;
    const std::vector<Engine::Handle<BoardTileUI>>& Tiles() const { return _tiles; }

    // After each selection, with the selected tile (the panel shows what plays on it).
    Event<BoardTileUI&> SelectionChanged;

protected:
    void Awake() override;

private:
    void OnTileClicked(BoardTileUI& tile);
    std::vector<Engine::Handle<BoardTileUI>> _tiles;
};

}  // namespace MainMenu
