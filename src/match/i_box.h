#pragma once
// A square of the board view, as the match engine sees it.
#include "match/i_scene_object.h"
#include "platform/engine/math.h"
#include "rules/unit_type.h"
#include "rules/vec_int.h"
#include "shell/event.h"

namespace Game {

class IUnit;

// How a highlighted square is marked: the selected piece's own square, a square a move
// passes through (fainter), or a final square to tap (with a dot).
enum class HighlightStyle { Origin, Path, Target };

// One square. The board view hands out the same object for the same square for the whole
// match: moves compare squares by identity.
class IBox : public ISceneObject {
public:
    // Fired with the square that was tapped.
    virtual Event<Handle<IBox>>& Clicked() = 0;
    virtual ::BoxType BoxType() const = 0;
    virtual void SetBoxType(::BoxType type) = 0;
    virtual Engine::Vec2 Size() const = 0;  // world units
    virtual void SetSize(Engine::Vec2 size) = 0;
    // The piece standing on the square, or empty.
    virtual Handle<IUnit> Unit() const = 0;
    virtual void SetUnit(Handle<IUnit> unit) = 0;
    virtual VecInt Coordinate() const = 0;
    virtual void SetCoordinate(VecInt coordinate) = 0;
    // Marked as a possible target of the selected piece.
    virtual bool Highlighted() const = 0;
    virtual void SetHighlighted(bool highlighted) = 0;
    // The mark a highlighted square shows; views without styles ignore it.
    virtual void SetHighlightStyle(HighlightStyle) {}
};

}  // namespace Game
