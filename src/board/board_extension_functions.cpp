/*
 * Turns an SDL surface into a sprite by duplicating it first, so the sprite never shares the
 * caller's pixels.
 */
#include "board/board_extension_functions.h"

#include <SDL.h>

namespace ExtensionFunctions {

Engine::SpritePtr ToFullSizeSprite(SDL_Surface* texture) {
    if (!texture) return nullptr;
    SDL_Surface* copy = SDL_DuplicateSurface(texture);
    if (!copy) return nullptr;
    return Engine::Sprite::FromSurface(copy, {0.5f, 0.5f});
}

}  // namespace ExtensionFunctions
