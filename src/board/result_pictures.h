#pragma once
// The pictures of a match's result, the same on the local and the online game-over panel: a
// result group (title, a big piece, crowned for a win, the caption over the coins) and the
// coin row (a gold coin beside the amount).
#include <string>

#include "platform/engine/handle.h"

namespace Engine {
class SceneObject;
class Text;
}  // namespace Engine

namespace Game {

// A group named `name` at the top of `card` (`width` wide, RESULT_GROUP_HEIGHT high) with
// the "Title", "Piece" (crowned for a win) and "Caption" of ResultWordsFor(win).
inline constexpr float RESULT_GROUP_HEIGHT = 300;
Engine::Handle<Engine::SceneObject> BuildResultGroup(Engine::Handle<Engine::SceneObject> card,
                                                     const std::string& name, bool win,
                                                     float width);

// The coin ("Coin") and its amount ("CoinText", "0" at first) centred in `width` at `y`.
struct CoinRow {
    Engine::Handle<Engine::SceneObject> coin;
    Engine::Handle<Engine::Text> amount;
};
CoinRow BuildCoinRow(Engine::Handle<Engine::SceneObject> card, float y, float width);

}  // namespace Game
