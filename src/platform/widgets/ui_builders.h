#pragma once
// Small builders for the UI pieces every screen repeats: a text label and a cream card.
// Game screens reach them through Shared::UI::Style, which adds the game's own look.
#include <string>

#include "platform/engine/handle.h"
#include "platform/engine/math.h"

namespace Engine {

class SceneObject;
class Text;

// A text label filling `rect` in its parent.
Handle<Text> AddLabel(Handle<SceneObject> parent, const std::string& name, Rect rect,
                      const std::string& text, int fontSize, bool bold, Color color);

// A cream card with a soft shadow and 24 px corners that catches the taps landing on it.
Handle<SceneObject> AddCard(Handle<SceneObject> parent, const std::string& name, Rect rect);

}  // namespace Engine
