#pragma once
// One rule variant on the main menu: its flag and name, and a highlight that is on exactly
// while the tile is selected. Setting Rule writes the name, puts the rule's muted flag on
// the tile and its full-colour flag into the highlight. A tap raises Clicked with the tile.
// Main thread only.
#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/engine/scene_object.h"
#include "rules/rule.h"
#include "shell/event.h"

namespace Engine {
class Image;
class Text;
class Button;
}  // namespace Engine

namespace MainMenu {

class RuleTileUI : public Engine::Component {
public:
    RuleTileUI(Engine::Handle<Engine::SceneObject> selectedEffect,
               Engine::Handle<Engine::Image> flag, Engine::Handle<Engine::Text> nameTxt,
               Engine::Handle<Engine::Button> button)
        : _selectedEffect(std::move(selectedEffect)),
          _flag(std::move(flag)),
          _nameTxt(std::move(nameTxt)),
          _button(std::move(button)) {}

    Event<RuleTileUI&> Clicked;

    const ::Rule* Rule() const { return _rule; }
    void SetRule(const ::Rule& rule);

    bool Selected() const { return _selectedEffect && _selectedEffect->ActiveSelf(); }
    void SetSelected(bool selected);

    Engine::Handle<Engine::Button> Button() const { return _button; }
    Engine::Handle<Engine::SceneObject> SelectedEffect() const { return _selectedEffect; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Engine::Handle<Engine::SceneObject> _selectedEffect;
    Engine::Handle<Engine::Image> _flag;
    Engine::Handle<Engine::Text> _nameTxt;
    const ::Rule* _rule = nullptr;  // rules live for the whole run
    Engine::Handle<Engine::Button> _button;
    int _tapToken = 0;
};

}  // namespace MainMenu
