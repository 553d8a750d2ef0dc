#include "board/checker_board.h"

#include <algorithm>
#include <cmath>

#include "platform/services/errors.h"
#include "platform/services/log.h"

namespace Game {

void CheckerBoard::SetFreeHoldBoxes(std::vector<Handle<Engine::SceneObject>> black,
                                    std::vector<Handle<Engine::SceneObject>> white) {
    _blackFreeHoldBoxes = _blackTraySlots = std::move(black);
    _whiteFreeHoldBoxes = _whiteTraySlots = std::move(white);
    _blackTrayArea = AreaOf(_blackTraySlots);
    _whiteTrayArea = AreaOf(_whiteTraySlots);
}

int CheckerBoard::TrayCapacity() const {
    if (_trayCapacity > 0) return _trayCapacity;
    return std::max(1, Width() / 2 * (Height() / 2 - 1));
}

// The theme's slots are the centres of a grid of cells; the area is that grid with its outer
// cells whole on three sides. Its rows run away from the board from the first slot's row on.
CheckerBoard::TrayArea CheckerBoard::AreaOf(const std::vector<Handle<Engine::SceneObject>>& slots) {
    TrayArea area;
    std::vector<float> xs, ys;
    for (const auto& slot : slots) {
        if (!slot) continue;
        const Engine::Vec3 p = slot->transform().localPosition;
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    if (xs.empty()) return area;
    const float firstY = ys.front();
    auto span = [](std::vector<float>& v, float& low, float& high) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end(),
                            [](float a, float b) { return std::abs(a - b) < 1e-4f; }),
                v.end());
        const float cell = v.size() > 1 ? (v.back() - v.front()) / float(v.size() - 1) : 0.5f;
        low = v.front() - cell / 2;
        high = v.back() + cell / 2;
    };
    span(xs, area.low.x, area.high.x);
    span(ys, area.low.y, area.high.y);
    area.away = firstY - area.low.y <= area.high.y - firstY ? 1.0f : -1.0f;
    // The far row's outer half lies where the screen puts the players' tiles: the area ends
    // at that row's centre.
    if (ys.size() > 1) {
        const float cell = (ys.back() - ys.front()) / float(ys.size() - 1);
        (area.away > 0 ? area.high.y : area.low.y) -= area.away * cell / 2;
    }
    area.valid = true;
    return area;
}

void CheckerBoard::LayOutTrays() {
    const int capacity = TrayCapacity();
    const float square = std::min(UnitSize().x, UnitSize().y);
    // The grid of the smallest tray gives the cell both trays use, so captured pieces of the
    // two colours look alike.
    float best = 0;
    int bestColumns = capacity;
    for (const TrayArea* area : {&_blackTrayArea, &_whiteTrayArea}) {
        if (!area->valid) continue;
        const Engine::Vec2 size = area->high - area->low;
        float cellHere = 0;
        int columnsHere = capacity;
        for (int rows = 1; rows <= capacity; ++rows) {
            const int columns = (capacity + rows - 1) / rows;
            const float cell = std::min({square, size.x / float(columns), size.y / float(rows)});
            if (cell > cellHere + 1e-5f) {
                cellHere = cell;
                columnsHere = columns;
            }
        }
        if (best == 0 || cellHere < best) {
            best = cellHere;
            bestColumns = columnsHere;
        }
    }
    if (best <= 0) return;
    _trayUnitSize = {best, best};
    const int rows = (capacity + bestColumns - 1) / bestColumns;
    auto place = [&](const std::vector<Handle<Engine::SceneObject>>& slots, const TrayArea& area) {
        if (!area.valid) return;
        const Engine::Vec2 size = area.high - area.low;
        const float columnStep = size.x / float(bestColumns);
        const float rowStep = size.y / float(rows);
        const float nearEdge = area.away > 0 ? area.low.y : area.high.y;
        for (std::size_t k = 0; k < slots.size(); ++k) {
            if (!slots[k]) continue;
            // Slots past the capacity (a theme may give more) stay inside the tray, over the
            // first ones: no match captures that many.
            const std::size_t cell = k % std::size_t(capacity);
            const int column = int(cell % std::size_t(bestColumns));
            const int row = int(cell / std::size_t(bestColumns));
            Engine::Vec3& p = slots[k]->transform().localPosition;
            p.x = area.low.x + (float(column) + 0.5f) * columnStep;
            p.y = nearEdge + area.away * (float(row) + 0.5f) * rowStep;
        }
    };
    place(_blackTraySlots, _blackTrayArea);
    place(_whiteTraySlots, _whiteTrayArea);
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
    LayOutTrays();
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
    unit->SetSize(_trayUnitSize);
    auto& slots = unit->UnitType() == ::UnitType::White ? _whiteFreeHoldBoxes : _blackFreeHoldBoxes;
    std::erase_if(slots, [&](const Handle<Engine::SceneObject>& slot) { return slot == holder; });
    _parked.emplace_back(unit, holder);
}

void CheckerBoard::ReturnFromTray(Handle<IUnit> unit) {
    const auto parked = std::find_if(_parked.begin(), _parked.end(),
                                     [&](const auto& entry) { return entry.first == unit; });
    if (parked == _parked.end()) return;
    _parked.erase(parked);
    const bool white = unit->UnitType() == ::UnitType::White;
    const auto& all = white ? _whiteTraySlots : _blackTraySlots;
    auto& free = white ? _whiteFreeHoldBoxes : _blackFreeHoldBoxes;
    // Back in its place in the tray's order, so the next capture fills the same slot.
    free.clear();
    for (const Handle<Engine::SceneObject>& each : all) {
        const bool taken = std::any_of(_parked.begin(), _parked.end(),
                                       [&](const auto& entry) { return entry.second == each; });
        if (!taken) free.push_back(each);
    }
    unit->SetSize(UnitSize());
}

}  // namespace Game
