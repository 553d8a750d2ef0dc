#pragma once
// The main menu's small show/hide panels: the menu sheet (its entries open the other
// panels), the notice that online play needs a connection, and the board sizes with their
// tiles. Main thread only.
#include <functional>
#include <vector>

#include "platform/engine/handle.h"
#include "screens/menu/board_tile_ui.h"
#include "screens/show_hidable.h"

namespace Engine {
class Text;
}

namespace MainMenu {

class MenuPanel : public Shared::UI::ShowHidable {
public:
    void OnClickClose() { Hide(true, nullptr); }
};

// Says why online play is not open now: the player is offline (no account on the server),
// or logged in while the realtime service is out of reach (it is being reconnected).
class OfflinePanel : public Shared::UI::ShowHidable {
public:
    enum class Reason : int { OfflinePlayer = 0, ServiceUnreachable = 1 };
    static constexpr const char* OFFLINE_TITLE = "You are offline";
    static constexpr const char* OFFLINE_MESSAGE =
        "Online games need the game server. Log in again once you are connected, and play "
        "against the computer or a friend meanwhile.";
    static constexpr const char* UNREACHABLE_TITLE = "Online play is down";
    static constexpr const char* UNREACHABLE_MESSAGE =
        "The game server cannot be reached right now. The game keeps trying by itself; play "
        "against the computer or a friend meanwhile.";

    void SetTexts(Engine::Handle<Engine::Text> title, Engine::Handle<Engine::Text> message) {
        _title = std::move(title);
        _message = std::move(message);
    }
    void Show(bool animate, std::function<void()> completed) override {
        ShowHidable::Show(animate, std::move(completed));
    }
    // Shows the notice for `reason` (its texts change when already showing).
    void ShowFor(Reason reason);
    Reason CurrentReason() const { return _reason; }

private:
    Engine::Handle<Engine::Text> _title;
    Engine::Handle<Engine::Text> _message;
    Reason _reason = Reason::OfflinePlayer;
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
