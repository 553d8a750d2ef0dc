#include "board/unit.h"

#include "board/board_drawables.h"
#include "match/i_box.h"

namespace Game {
namespace {

// Depths of the looks above the piece's own position: the disc, then its crown. Kept small
// so that pieces parked side by side in a tray never interleave their layers.
constexpr float MODEL_DEPTH = -0.0002f;
constexpr float CROWN_DEPTH = -0.0004f;
// The crown's width as a fraction of the piece's diameter.
constexpr float CROWN_WIDTH = 0.74f;

int Index(::UnitType type) {
    return type == ::UnitType::Black ? 0 : 1;
}

bool Shown(const Handle<Engine::SceneObject>& object) {
    return object && object->ActiveSelf();
}

void Show(const Handle<Engine::SceneObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}

}  // namespace

Handle<Unit> Unit::Create(Handle<Engine::SceneObject> parent, const BoardLook& look) {
    Handle<Engine::SceneObject> object = Engine::SceneObject::Create("Unit", parent);
    static const char* const modelNames[2] = {"Black", "White"};
    static const char* const crownNames[2] = {"BlackCrown", "WhiteCrown"};
    std::array<Handle<Engine::SceneObject>, 2> models, crowns;
    for (int side = 0; side < 2; ++side) {
        models[side] = Engine::SceneObject::Create(modelNames[side], object);
        models[side]->transform().localPosition = {0, 0, MODEL_DEPTH};
        models[side]->AddComponent<PieceDrawable>()->look = look.Pieces[side];
        models[side]->SetActive(side == 0);

        crowns[side] = Engine::SceneObject::Create(crownNames[side], object);
        crowns[side]->transform().localPosition = {0, 0, CROWN_DEPTH};
        Handle<CrownDrawable> crown = crowns[side]->AddComponent<CrownDrawable>();
        crown->look = look.Crowns[side];
        crown->scale = look.Pieces[side].Scale * CROWN_WIDTH;
        crowns[side]->SetActive(false);
    }
    Handle<Unit> unit = object->AddComponent<Unit>();
    unit->SetModels(models, crowns);
    return unit;
}

void Unit::SetModels(const std::array<Handle<Engine::SceneObject>, 2>& blackAndWhiteModels,
                     const std::array<Handle<Engine::SceneObject>, 2>& blackAndWhiteCrownModels) {
    _blackAndWhiteModels = blackAndWhiteModels;
    _blackAndWhiteCrownModels = blackAndWhiteCrownModels;
}

Engine::Vec2 Unit::Size() const {
    return transform().localScale;
}

void Unit::SetSize(Engine::Vec2 size) {
    transform().localScale = size;
}

void Unit::SetBox(Handle<IBox> box) {
    if (box == _box) return;
    StopListeningToBox();
    _box = box;
    if (!box) return;
    _boxListener = box->Clicked().Add([self = SelfAs<IUnit>()](Handle<IBox>) {
        if (IUnit* unit = self.Get()) unit->Clicked().Invoke(self);
    });
}

void Unit::StopListeningToBox() {
    if (_box && _boxListener != 0) _box->Clicked().Remove(_boxListener);
    _boxListener = 0;
}

bool Unit::Crowned() const {
    return Shown(_blackAndWhiteCrownModels[Index(UnitType())]);
}

void Unit::SetCrowned(bool crowned) {
    Show(_blackAndWhiteCrownModels[Index(UnitType())], crowned);
}

::UnitType Unit::UnitType() const {
    return Shown(_blackAndWhiteModels[0]) ? ::UnitType::Black : ::UnitType::White;
}

void Unit::SetUnitType(::UnitType type) {
    bool crowned = Crowned();
    int shown = Index(type);
    Show(_blackAndWhiteModels[shown], true);
    Show(_blackAndWhiteModels[1 - shown], false);
    // The crown follows the colour; otherwise a king would lose its crown (or show the other
    // side's) when its side is set after crowning.
    Show(_blackAndWhiteCrownModels[shown], crowned);
    Show(_blackAndWhiteCrownModels[1 - shown], false);
}

void Unit::SetCrown(std::function<void()> onComplete) {
    SetCrowned(true);
    if (onComplete) onComplete();
}

void Unit::Init(const InitParams& item) {
    if (_initialized) return;
    _id = item.UnitId;
    _initialized = true;
}

void Unit::OnDestroy() {
    StopListeningToBox();
}

}  // namespace Game
