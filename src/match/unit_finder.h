#pragma once
// How a player finds its own pieces still in play.
#include <functional>
#include <vector>

#include "match/i_unit.h"

namespace Game {

// Given to each player by the game handler; evaluated afresh at every call, so it always
// reflects the pieces still in play.
using UnitFinder = std::function<std::vector<Handle<IUnit>>()>;

}  // namespace Game
