#pragma once
// A piece of the board view, as the match engine sees it.
#include <functional>
#include <string>

#include "match/i_scene_object.h"
#include "platform/engine/math.h"
#include "rules/unit_type.h"
#include "shell/event.h"

namespace Game {

class IBox;
class ICheckerBoard;

// One piece. Pieces live for the whole match (captured ones are parked in a tray), and the
// same object stands for the same piece throughout: moves compare pieces by identity.
class IUnit : public ISceneObject {
public:
    // The start-square identifier "x,y", unique within a match.
    virtual const std::string& Id() const = 0;
    // Fired with the piece that was tapped.
    virtual Event<Handle<IUnit>>& Clicked() = 0;
    virtual Engine::Vec2 Size() const = 0;
    virtual void SetSize(Engine::Vec2 size) = 0;
    // The square the piece stands on; setting it does not move the piece on screen.
    virtual Handle<IBox> Box() const = 0;
    virtual void SetBox(Handle<IBox> box) = 0;
    // A back reference to the board view; the match engine neither sets nor reads it.
    virtual Handle<ICheckerBoard> CheckerBoard() const = 0;
    virtual void SetCheckerBoard(Handle<ICheckerBoard> board) = 0;
    // True for a king.
    virtual bool Crowned() const = 0;
    virtual ::UnitType UnitType() const = 0;
    virtual void SetUnitType(::UnitType type) = 0;
    // Makes the piece a king, then calls onComplete (may be empty) once, at once or later.
    virtual void SetCrown(std::function<void()> onComplete) = 0;
    // Shows or hides the crown at once, without the crowning's callback (a takeback).
    virtual void SetCrowned(bool crowned) = 0;
};

}  // namespace Game
