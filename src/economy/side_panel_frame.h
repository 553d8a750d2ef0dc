#pragma once
// The frame shared by the menu's side panels (coin store, daily reward, statistics,
// leaderboard): a hidden full-screen panel with the dimming layer, a cream card with a title
// and a primary "Close" button at its foot, and the "Show"/"Hide" animator. The caller adds
// the panel's own component, hands it the animator and binds the close button.
#include <string>

#include "platform/engine/handle.h"
#include "platform/engine/math.h"

namespace Engine {
class Animator;
class Button;
class SceneObject;
class Text;
}  // namespace Engine

namespace Shared::UI {

struct SidePanelFrame {
    Engine::Handle<Engine::SceneObject> panel;
    Engine::Handle<Engine::SceneObject> card;
    Engine::Handle<Engine::Text> title;
    Engine::Handle<Engine::Button> closeButton;
    Engine::Handle<Engine::Animator> animator;
    // The card's free area between the title and the close button, in the card.
    Engine::Rect body;
};

inline constexpr float SIDE_PANEL_INSET = 32;

// The card is centred on the screen, `cardSize` big.
SidePanelFrame BuildSidePanelFrame(Engine::Handle<Engine::SceneObject> parent,
                                   const std::string& name, const std::string& title,
                                   Engine::Vec2 cardSize = {640, 1040});

}  // namespace Shared::UI
