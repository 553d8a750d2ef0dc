#include "board/board_size_depend_sprite.h"

#include "platform/engine/scene_object.h"
#include "platform/render/sprite_renderer.h"

namespace Game {

void BoardSizeDependSprite::Setup(Handle<CheckerBoard> board,
                                  std::vector<SizeAndSprite> sizeAndSprites) {
    _board = board;
    _sizeAndSprites = std::move(sizeAndSprites);
}

void BoardSizeDependSprite::Start() {
    StartRoutine(PickWhenBoardIsReady());
}

Engine::Routine BoardSizeDependSprite::PickWhenBoardIsReady() {
    Handle<CheckerBoard> board = _board;
    // A board that goes away before it is laid out leaves the picture as it is.
    // The condition captures by reference: GCC 12 destroys the captures of a temporary in a
    // co_await expression twice, which breaks a captured handle. The frame outlives the wait.
    co_await Engine::Until([&board] { return !board || board->Initialized(); });
    if (!board) co_return;
    Handle<Engine::SpriteRenderer> renderer = sceneObject().GetComponent<Engine::SpriteRenderer>();
    if (!renderer) co_return;
    Engine::SpritePtr picture;
    for (const SizeAndSprite& entry : _sizeAndSprites) {
        if (entry.size == board->BoardSize().x) {
            picture = entry.sprite;
            break;
        }
    }
    renderer->sprite = picture;
}

}  // namespace Game
