#pragma once
// The board view as the match engine sees it.
#include <vector>

#include "match/array_2d.h"
#include "match/i_box.h"
#include "match/i_unit.h"
#include "platform/engine/math.h"
#include "rules/unit_type.h"
#include "rules/vec_int.h"

namespace Game {

// The grid of squares and the two trays of captured pieces. Squares are addressed by the
// model's coordinates (x = column from the left, y = row from the bottom) in the board's own
// plane, before any rotation of the board on screen.
class ICheckerBoard {
public:
    virtual ~ICheckerBoard() = default;

    // (W, H): squares per row and per column.
    virtual VecInt BoardSize() const = 0;
    // The centre of every square in the board's own plane.
    virtual Array2D<Engine::Vec2> BoardPositions() const = 0;
    // [x, y] is the square at (x, y).
    virtual Array2D<Handle<IBox>> Boxes() const = 0;
    // The size of one square in world units.
    virtual Engine::Vec2 UnitSize() const = 0;
    // Parks a captured piece in a tray slot obtained from GetFreeHolder.
    virtual void HoldTheUnitTo(Handle<IUnit> unit, Handle<Engine::SceneObject> holder) = 0;
    // Takes a parked piece out of its tray slot (a takeback): the slot is free again and the
    // piece gets a square's size back. Nothing for a piece that is not parked.
    virtual void ReturnFromTray(Handle<IUnit> unit) = 0;
    // A free tray slot for captured pieces of side `type`.
    virtual Handle<Engine::SceneObject> GetFreeHolder(::UnitType type) = 0;
    // Every square in storage order, column-major: (x, y) comes at position x * H + y.
    virtual std::vector<Handle<IBox>> BoxesEnumerable() const = 0;
};

}  // namespace Game
