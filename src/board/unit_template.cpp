#include "board/unit_template.h"

namespace Game {

void UnitTemplate::Setup(std::shared_ptr<const BoardLook> look,
                         Handle<Engine::SceneObject> container) {
    _look = std::move(look);
    _container = container;
}

Handle<IUnit> UnitTemplate::CreateUnit(const std::string& unitId) {
    return CreatePiece(unitId);
}

Handle<Unit> UnitTemplate::CreatePiece(const std::string& unitId) {
    if (!_look || !_container) return {};
    Handle<Unit> unit = Unit::Create(_container, *_look);
    unit->sceneObject().SetName("Unit " + unitId);
    unit->Init({unitId});
    return unit;
}

}  // namespace Game
