/*
 * Builds a board square as a small tree of scene objects and lets the match drive it through IBox.
 * Create makes the drawables, the tap area and two hidden overlay children, then hands their
 * handles to the Box. The setters change those parts directly, so the square's colour, highlight
 * and last-move mark are read back from them and not stored twice. A tap goes from the collider
 * through OnPointerDown to Clicked.
 */
#include "board/box.h"

#include "match/i_unit.h"
#include "platform/render/box_collider.h"

namespace Game {
namespace {

// The highlight sits just above the square and below any piece on it.
constexpr float HIGHLIGHT_DEPTH = -0.0001f;
constexpr float LAST_MOVE_DEPTH = -0.00005f;  // under the highlight

}  // namespace

Handle<Box> Box::Create(Handle<Engine::SceneObject> parent, const BoardLook& look) {
    Handle<Engine::SceneObject> object = Engine::SceneObject::Create("Box", parent);
    Handle<SquareDrawable> renderer = object->AddComponent<SquareDrawable>();
    renderer->picture = look.Squares[0];
    Handle<Engine::BoxCollider> collider = object->AddComponent<Engine::BoxCollider>();

    Handle<Engine::SceneObject> highlight = Engine::SceneObject::Create("Highlight", object);
    highlight->transform().localPosition = {0, 0, HIGHLIGHT_DEPTH};
    highlight->AddComponent<HighlightDrawable>()->overlay = look.Highlight;
    highlight->SetActive(false);

    Handle<Engine::SceneObject> lastMove = Engine::SceneObject::Create("LastMove", object);
    lastMove->transform().localPosition = {0, 0, LAST_MOVE_DEPTH};
    lastMove->AddComponent<LastMoveDrawable>();
    lastMove->SetActive(false);

    Handle<Box> box = object->AddComponent<Box>();
    box->SetPictures(look.Squares, renderer, highlight);
    box->SetLastMoveObject(lastMove);
    // The listener checks the handle on each tap, so a tap after the Box is gone does nothing.
    collider->onTap.AddListener([weak = box] {
        if (Box* self = weak.Get()) self->OnPointerDown();
    });
    return box;
}

void Box::SetPictures(const std::array<SquarePicture, 2>& blackAndWhite,
                      Handle<SquareDrawable> renderer, Handle<Engine::SceneObject> highlighted) {
    _blackAndWhiteSprites = blackAndWhite;
    _spriteRenderer = renderer;
    _highlightedGO = highlighted;
}

::BoxType Box::BoxType() const {
    // The colour is found by comparing the shown picture with entry [0], so a square without a
    // renderer, or with two equal pictures, reads as Black.
    if (_spriteRenderer && !(_spriteRenderer->picture == _blackAndWhiteSprites[0]))
        return ::BoxType::White;
    return ::BoxType::Black;
}

void Box::SetBoxType(::BoxType type) {
    if (!_spriteRenderer) return;
    _spriteRenderer->picture = _blackAndWhiteSprites[type == ::BoxType::Black ? 0 : 1];
}

Engine::Vec2 Box::Size() const {
    return transform().localScale;
}

void Box::SetSize(Engine::Vec2 size) {
    // A piece already stored is not told of the new size; SetUnit passes it on only when a piece
    // is placed, so size the square first.
    transform().localScale = size;
}

void Box::SetUnit(Handle<IUnit> unit) {
    // A null unit empties the square: there is nothing to size, but the stored handle is still
    // replaced.
    if (unit) unit->SetSize(Size());
    _unit = unit;
}

bool Box::Highlighted() const {
    return _highlightedGO && _highlightedGO->ActiveSelf();
}

void Box::SetHighlightStyle(HighlightStyle style) {
    if (!_highlightedGO) return;
    // Style and visibility are separate: hiding the highlight keeps its style, and the next
    // showing uses it again unless a new one is set.
    if (auto drawable = _highlightedGO->GetComponent<HighlightDrawable>()) drawable->style = style;
}

HighlightStyle Box::GetHighlightStyle() const {
    auto drawable = _highlightedGO ? _highlightedGO->GetComponent<HighlightDrawable>()
                                   : Handle<HighlightDrawable>();
    // Target is also the drawable's own default, so a missing highlight reads like one that was
    // never styled.
    return drawable ? drawable->style : HighlightStyle::Target;
}

bool Box::LastMoveMarked() const {
    return _lastMoveGO && _lastMoveGO->ActiveSelf();
}

void Box::SetLastMoveMarked(bool marked) {
    if (_lastMoveGO) _lastMoveGO->SetActive(marked);
}

void Box::SetHighlighted(bool highlighted) {
    if (_highlightedGO) _highlightedGO->SetActive(highlighted);
}

void Box::OnPointerDown() {
    _clicked.Invoke(SelfAs<IBox>());
}

}  // namespace Game
