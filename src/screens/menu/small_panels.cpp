#include "screens/menu/small_panels.h"

#include "platform/widgets/text.h"

namespace MainMenu {

void OfflinePanel::ShowFor(Reason reason) {
    _reason = reason;
    const bool offline = reason == Reason::OfflinePlayer;
    if (_title) _title->text = offline ? OFFLINE_TITLE : UNREACHABLE_TITLE;
    if (_message) _message->text = offline ? OFFLINE_MESSAGE : UNREACHABLE_MESSAGE;
    if (!Showing()) Show(true, nullptr);
}

void BoardSelectionPanel::Awake() {
    Engine::Handle<BoardSelectionPanel> self = SelfAs<BoardSelectionPanel>();
    for (auto& tile : _tiles)
        if (tile)
            tile->Clicked.Add([self](BoardTileUI& clicked) {
                if (self) self->OnTileClicked(clicked);
            });
}

void BoardSelectionPanel::OnTileClicked(BoardTileUI& tile) {
    for (auto& other : _tiles)
        if (other && other.Get() != &tile) other->SetSelected(false);
    tile.SetSelected(true);
    SelectionChanged.Invoke(tile);
}

Engine::Handle<BoardTileUI> BoardSelectionPanel::SelectedTile() const {
    for (const auto& tile : _tiles)
        if (tile && tile->Selected()) return tile;
    return {};
}

}  // namespace MainMenu
