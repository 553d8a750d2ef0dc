#pragma once
// Picks the picture of the sprite renderer on its object by the board's size.
#include <cstdint>
#include <vector>

#include "board/checker_board.h"
#include "platform/engine/component.h"
#include "platform/engine/routine.h"
#include "platform/render/sprite.h"

namespace Game {

struct SizeAndSprite {
    std::int32_t size = 0;  // squares per row
    Engine::SpritePtr sprite;
};

// A background that differs by board size (8, 10, 12 squares across). From its first frame
// it waits until the board has been laid out, then shows the picture of the first entry for
// the board's width, or no picture when there is none.
class BoardSizeDependSprite : public Engine::Component {
public:
    void Setup(Handle<CheckerBoard> board, std::vector<SizeAndSprite> sizeAndSprites);

protected:
    void Start() override;

private:
    Engine::Routine PickWhenBoardIsReady();

    Handle<CheckerBoard> _board;
    std::vector<SizeAndSprite> _sizeAndSprites;
};

}  // namespace Game
