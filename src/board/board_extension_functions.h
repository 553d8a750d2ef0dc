#pragma once
// The board view's additions to the shared helpers.
#include "platform/render/sprite.h"

struct SDL_Surface;

namespace ExtensionFunctions {

// A picture of the whole texture with its pivot in the centre. The pixels are copied: the
// caller keeps (and frees) its surface. Null for a null texture or when the copy fails.
Engine::SpritePtr ToFullSizeSprite(SDL_Surface* texture);

}  // namespace ExtensionFunctions
