#pragma once
// A square of the board view.
#include <array>

#include "board/board_drawables.h"
#include "board/board_look.h"
#include "match/i_box.h"
#include "platform/engine/component.h"
#include "platform/engine/scene_object.h"

namespace Game {

// One square of the board: it shows a dark or a light picture, can be marked as highlighted
// (a child object that is shown or hidden), knows the piece standing on it and reports taps
// through Clicked. Its size is its object's scale, so the board sizes it by setting Size.
// The same Box stands for the same square for the whole match.
class Box : public Engine::Component, public IBox {
public:
    // The square template: a square object under `parent` with its picture, a tap area of
    // its own size and a hidden highlight.
    static Handle<Box> Create(Handle<Engine::SceneObject> parent, const BoardLook& look);

    // ISceneObject.
    Engine::Transform& SceneTransform() override { return transform(); }
    Handle<Engine::SceneObject> SceneNode() override { return SceneObjectHandle(); }

    // IBox.
    Event<Handle<IBox>>& Clicked() override { return _clicked; }
    // Black when the dark picture ([0]) is the one shown.
    ::BoxType BoxType() const override;
    void SetBoxType(::BoxType type) override;
    Engine::Vec2 Size() const override;
    void SetSize(Engine::Vec2 size) override;  // keeps the scale's other axes
    Handle<IUnit> Unit() const override { return _unit; }
    // Gives a new piece the square's size before storing it.
    void SetUnit(Handle<IUnit> unit) override;
    VecInt Coordinate() const override { return _coordinate; }
    void SetCoordinate(VecInt coordinate) override { _coordinate = coordinate; }
    bool Highlighted() const override;
    void SetHighlighted(bool highlighted) override;
    void SetHighlightStyle(HighlightStyle style) override;
    HighlightStyle GetHighlightStyle() const;

    // The frame that marks the last move's start and end squares.
    bool LastMoveMarked() const;
    void SetLastMoveMarked(bool marked);

    // The engine's press on the square's tap area: fires Clicked with this square.
    void OnPointerDown();

    // Set up by the template: the two pictures, what draws them and the highlight object.
    void SetPictures(const std::array<SquarePicture, 2>& blackAndWhite,
                     Handle<SquareDrawable> renderer, Handle<Engine::SceneObject> highlighted);
    void SetLastMoveObject(Handle<Engine::SceneObject> lastMove) { _lastMoveGO = lastMove; }

private:
    Event<Handle<IBox>> _clicked;
    std::array<SquarePicture, 2> _blackAndWhiteSprites{};
    Handle<SquareDrawable> _spriteRenderer;
    Handle<Engine::SceneObject> _highlightedGO;
    Handle<Engine::SceneObject> _lastMoveGO;
    Handle<IUnit> _unit;
    VecInt _coordinate;
};

}  // namespace Game
