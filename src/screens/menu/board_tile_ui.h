#pragma once
// One board size in the board selection panel: selected while its highlight is active; a
// tap raises Clicked with the tile. Main thread only.
#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/engine/scene_object.h"
#include "shell/event.h"

namespace Engine {
class Button;
}

namespace MainMenu {

class BoardTileUI : public Engine::Component {
public:
    BoardTileUI(Engine::Handle<Engine::SceneObject> selectedEffect, std::int32_t boardSize,
                Engine::Handle<Engine::Button> button)
        : _selectedEffect(std::move(selectedEffect)),
          _boardSize(boardSize),
          _button(std::move(button)) {}

    Event<BoardTileUI&> Clicked;

    std::int32_t BoardSize() const { return _boardSize; }
    bool Selected() const { return _selectedEffect && _selectedEffect->ActiveSelf(); }
    void SetSelected(bool selected) {
        if (_selectedEffect) _selectedEffect->SetActive(selected);
    }
    Engine::Handle<Engine::Button> Button() const { return _button; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Engine::Handle<Engine::SceneObject> _selectedEffect;
    std::int32_t _boardSize;
    Engine::Handle<Engine::Button> _button;
    int _tapToken = 0;
};

}  // namespace MainMenu
