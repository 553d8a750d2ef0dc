#pragma once
// The demonstration scene shown until the game registers its own: the green table, a
// cream card with a title, a button that counts its taps, a moving progress bar, a small
// wooden board whose squares light up when tapped, a few pieces (one crowned), and a panel
// that comes in with the "Show" animation.
#include "platform/render/sprite.h"

namespace Program {

inline constexpr const char* kDemoScene = "Demo";

void BuildDemoScene();

// A gold crown drawn in code (no art files), `size` pixels square, pivot in the centre.
Engine::SpritePtr MakeCrownSprite(int size);

}  // namespace Program
