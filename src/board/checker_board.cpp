#include "board/checker_board.h"

#include <algorithm>

#include "platform/services/errors.h"
#include "platform/services/log.h"

namespace Game {

void CheckerBoard::SetFreeHoldBoxes(std::vector<Handle<Engine::SceneObject>> black,
                                    std::vector<Handle<Engine::SceneObject>> white) {
    _blackFreeHoldBoxes = std::move(black);
    _whiteFreeHoldBoxes = std::move(white);
}

void CheckerBoard::SetBoardSize(VecInt size) {
    _boardSize = {std::max(0, size.x), std::max(0, size.y)};
}

void CheckerBoard::Init() {
    if (_initialized) return;
    Refresh();
    _initialized = true;
}

void CheckerBoard::Refresh() {
    Handle<Engine::SceneObject> container = _boxContainer ? _boxContainer : SceneObjectHandle();
    const std::size_t wanted = std::size_t(Width()) * std::size_t(Height());

    // 1. The squares already there, in child order. Squares destroyed earlier this frame are
    //    still children until the frame ends; they are not counted.
    _boxList.clear();
    for (const auto& child : container->Children()) {
        if (child->IsDestroyed()) continue;
        if (Handle<Game::Box> box = child->GetComponent<Game::Box>()) _boxList.push_back(box);
    }
    // 2. Make the missing ones.
    while (_boxList.size() < wanted) {
        if (!_boxTemplate) throw InvalidOperationError("The board has no square template.");
        Handle<Game::Box> box = _boxTemplate(container);
        if (!box) throw InvalidOperationError("The square template made no square.");
        if (box->sceneObject().Parent() != container) box->sceneObject().SetParent(container);
        _boxList.push_back(box);
    }
    // 3. Drop the extra ones.
    while (_boxList.size() > wanted) {
        Engine::SceneObject::Destroy(_boxList.back()->SceneObjectHandle());
        _boxList.pop_back();
    }
    // 4. Place, size, colour and number them. Column-major with the column height H, the
    //    order Boxes and the board model use (with W for both, a board that is not square
    //    would put squares in the wrong places).
    const float depth = container->transform().Position().z;
    const Engine::Vec2 unitSize = UnitSize();
    for (int x = 0; x < Width(); ++x) {
        for (int y = 0; y < Height(); ++y) {
            Game::Box& box = *_boxList[std::size_t(x) * std::size_t(Height()) + std::size_t(y)];
            Engine::Vec2 world = transform().LocalToWorld(GetPositionForCoordinate(x, y));
            box.transform().SetPosition({world.x, world.y, depth});
            box.SetSize(unitSize);
            box.SetBoxType(BoxTypeAt({x, y}));
            box.SetCoordinate({x, y});
        }
    }
}

Engine::Vec2 CheckerBoard::UnitSize() const {
    return {_boardPhysicalSize.x / float(std::max(1, Width())),
            _boardPhysicalSize.y / float(std::max(1, Height()))};
}

Engine::Vec2 CheckerBoard::GetPositionForCoordinate(int i, int j) const {
    const Engine::Vec2 unit = UnitSize();
    return _boardPhysicalSize * -0.5f + unit * 0.5f + Engine::Vec2{unit.x * i, unit.y * j};
}

Array2D<Engine::Vec2> CheckerBoard::BoardPositions() const {
    Array2D<Engine::Vec2> positions(Width(), Height());
    for (int x = 0; x < Width(); ++x)
        for (int y = 0; y < Height(); ++y) positions(x, y) = GetPositionForCoordinate(x, y);
    return positions;
}

Array2D<Handle<IBox>> CheckerBoard::Boxes() const {
    Array2D<Handle<IBox>> boxes(Width(), Height());
    for (int x = 0; x < Width(); ++x)
        for (int y = 0; y < Height(); ++y) boxes(x, y) = BoxAt({x, y});
    return boxes;
}

Handle<Game::Box> CheckerBoard::BoxAt(VecInt c) const {
    if (c.x < 0 || c.y < 0 || c.x >= Width() || c.y >= Height()) return {};
    const std::size_t index = std::size_t(c.x) * std::size_t(Height()) + std::size_t(c.y);
    return index < _boxList.size() ? _boxList[index] : Handle<Game::Box>();
}

std::vector<Handle<IBox>> CheckerBoard::BoxesEnumerable() const {
    return {_boxList.begin(), _boxList.end()};
}

Handle<Engine::SceneObject> CheckerBoard::GetFreeHolder(::UnitType type) {
    auto& slots = type == ::UnitType::White ? _whiteFreeHoldBoxes : _blackFreeHoldBoxes;
    // A slot whose object is gone cannot hold anything.
    std::erase_if(slots, [](const Handle<Engine::SceneObject>& slot) { return !slot; });
    if (slots.empty()) throw InvalidOperationError("Sequence contains no elements");
    return slots.front();
}

void CheckerBoard::HoldTheUnitTo(Handle<IUnit> unit, Handle<Engine::SceneObject> holder) {
    if (!unit || !holder) {
        Platform::LogWarning("HoldTheUnitTo: the piece or the tray slot is gone");
        return;
    }
    unit->SceneTransform().SetPosition(holder->transform().Position());
    auto& slots = unit->UnitType() == ::UnitType::White ? _whiteFreeHoldBoxes : _blackFreeHoldBoxes;
    std::erase_if(slots, [&](const Handle<Engine::SceneObject>& slot) { return slot == holder; });
}

}  // namespace Game
