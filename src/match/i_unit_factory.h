#pragma once
// Where the game handler gets its pieces from.
#include <string>

#include "match/i_unit.h"

namespace Game {

// Implemented by the board view over its piece template (tests supply fakes). The game
// handler places the new piece, sets its side and links it to its square.
class IUnitFactory {
public:
    virtual ~IUnitFactory() = default;
    // A new piece made from the template and initialised with its identifier; it lives in
    // the scene, which owns it.
    virtual Handle<IUnit> CreateUnit(const std::string& unitId) = 0;
};

}  // namespace Game
