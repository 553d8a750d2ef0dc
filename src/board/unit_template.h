#pragma once
// The piece template of a theme.
#include <memory>
#include <string>

#include "board/board_look.h"
#include "board/unit.h"
#include "match/i_unit_factory.h"
#include "platform/engine/component.h"
#include "platform/engine/scene_object.h"

namespace Game {

// Makes the pieces of a match in the theme's look, under the board's piece container (so
// they turn with the board). The game handler places each new piece, sets its side and
// links it to its square; a new piece is a Black pawn until then.
class UnitTemplate : public Engine::Component, public IUnitFactory {
public:
    void Setup(std::shared_ptr<const BoardLook> look, Handle<Engine::SceneObject> container);

    // Empty when the template was never set up or its container is gone.
    Handle<IUnit> CreateUnit(const std::string& unitId) override;
    // The same, as the board view's own type.
    Handle<Unit> CreatePiece(const std::string& unitId);

    Handle<Engine::SceneObject> Container() const { return _container; }

private:
    std::shared_ptr<const BoardLook> _look;
    Handle<Engine::SceneObject> _container;
};

}  // namespace Game
