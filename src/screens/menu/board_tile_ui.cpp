#include "screens/menu/board_tile_ui.h"

#include "platform/widgets/button.h"

namespace MainMenu {

void BoardTileUI::Awake() {
    if (!_button) return;
    Engine::Handle<BoardTileUI> self = SelfAs<BoardTileUI>();
    _tapToken = _button->onClick.AddListener([self] {
        if (self) self->Clicked.Invoke(*self);
    });
}

void BoardTileUI::OnDestroy() {
    if (_button) _button->onClick.RemoveListener(_tapToken);
}

}  // namespace MainMenu
