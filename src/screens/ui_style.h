#pragma once
// The building blocks every screen of the game is made of, in the one look of the game:
// cream cards with a soft shadow and 24 px corners on the green table, DejaVu type (titles
// 44 px bold, body 28 px), accent-coloured primary buttons at least 88 px high, and the
// black 50% layer behind dialogs. Screens call these instead of picking colours themselves.
#include <string>

#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/render/palette.h"
#include "platform/widgets/ui_builders.h"

namespace Engine {
class SceneObject;
class Text;
class Button;
}  // namespace Engine

namespace Shared::UI::Style {

inline constexpr float BUTTON_HEIGHT = 88;
inline constexpr Engine::Color MutedInk{0x6B, 0x5A, 0x48, 255};       // secondary text
inline constexpr Engine::Color SecondaryFill{0xEF, 0xE4, 0xCF, 255};  // secondary buttons
inline constexpr Engine::Color CardEdge{0xE2, 0xD3, 0xB8, 255};

// A text label, and a cream card that catches the taps that land on it.
using Engine::AddCard;
using Engine::AddLabel;

// The black 50% layer behind a dialog, slightly larger than the screen so that it still
// covers it while the panel's "Show" animation scales it; it swallows taps.
Engine::Handle<Engine::SceneObject> AddDimLayer(Engine::Handle<Engine::SceneObject> panel);

// A pill-shaped button with a caption; primary buttons are accent-coloured.
Engine::Handle<Engine::Button> AddButton(Engine::Handle<Engine::SceneObject> parent,
                                         const std::string& name, Engine::Rect rect,
                                         const std::string& caption, bool primary);
// Switches a button made by AddButton between the primary and the secondary look.
void SetButtonLook(Engine::Button& button, bool primary);

// A full-screen panel object under `parent` (a Canvas), hidden, its pivot at the centre
// of the screen so that "Show" scales it about the middle.
Engine::Handle<Engine::SceneObject> AddScreenPanel(Engine::Handle<Engine::SceneObject> parent,
                                                   const std::string& name);

}  // namespace Shared::UI::Style
