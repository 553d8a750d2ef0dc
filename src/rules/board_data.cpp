/*
 * Holds a position as a grid of boxes linked to pieces by pointers, and lets moves be played on it
 * and taken back. The grid is laid out first; pieces then enter through PlaceUnit, which sets the
 * links on both sides. ApplyModification plays steps straight on those links and logs them, and
 * ClearModifications walks the log backwards. A step holds pointers to boxes, so it must come from
 * the same model it is applied to.
 */
#include "rules/board_data.h"

#include <stdexcept>
#include <string>
#include <unordered_map>

namespace {

std::string Text(VecInt c) {
    return std::to_string(c.x) + "," + std::to_string(c.y);
}

}  // namespace

BoardData::BoardData(VecInt size) : _boardSize(size) {
    // Comes before the casts below, which would turn a negative side into a huge count. A side of
    // zero is accepted and gives a board without boxes.
    if (size.x < 0 || size.y < 0) throw std::invalid_argument("Board size must not be negative");
    _boxList.resize(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y));
    for (int x = 0; x < size.x; ++x) {
        for (int y = 0; y < size.y; ++y) _boxList[x * size.y + y].Coordinate = {x, y};
    }
}

BoardData::BoardData(std::span<const BoxData> boxes, VecInt size) : BoardData(size) {
    if (boxes.size() != _boxList.size()) {
        throw std::invalid_argument("Expected " + std::to_string(_boxList.size()) +
                                    " boxes for the board size, got " +
                                    std::to_string(boxes.size()));
    }
    // The grid already carries its coordinates, so comparing index by index proves the order: on
    // an 8 by 8 board index 19 must hold (2, 3), as 2 * 8 + 3 = 19. Pieces are created anew from
    // type and crown, so none is shared with the source.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const BoxData& source = boxes[i];
        if (source.Coordinate != _boxList[i].Coordinate) {
            throw std::invalid_argument("Box " + Text(source.Coordinate) + " at index " +
                                        std::to_string(i) + " breaks column-major order");
        }
        if (source.Unit != nullptr) {
            PlaceUnit(source.Coordinate, source.Unit->UnitType, source.Unit->Crowned);
        }
    }
}

BoardData::BoardData(const BoardData& other) {
    CopyFrom(other);
}

BoardData& BoardData::operator=(const BoardData& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

// Deep copy: same position, same pending modifications, every link pointing into this copy.
void BoardData::CopyFrom(const BoardData& other) {
    _boardSize = other._boardSize;
    _boxList = other._boxList;
    _units = other._units;
    _modifications = other._modifications;

    // The copied links still point into other. Boxes lie in one vector, so the offset from its
    // start finds the counterpart; a deque is not contiguous, so pieces need this map from old
    // address to new.
    std::unordered_map<const UnitData*, UnitData*> units;
    for (std::size_t i = 0; i < _units.size(); ++i) units[&other._units[i]] = &_units[i];
    auto box = [&](BoxData* b) -> BoxData* {
        return b == nullptr ? nullptr
                            : &_boxList[static_cast<std::size_t>(b - other._boxList.data())];
    };
    auto unit = [&](UnitData* u) -> UnitData* { return u == nullptr ? nullptr : units.at(u); };

    for (BoxData& b : _boxList) b.Unit = unit(b.Unit);
    for (UnitData& u : _units) u.Box = box(u.Box);
    for (MoveData& m : _modifications) {
        m.StartBox = box(m.StartBox);
        m.EndBox = box(m.EndBox);
        m.DestroyableUnit = unit(m.DestroyableUnit);
    }
}

BoxData& BoardData::Item(int x, int y) {
    return _boxList.at(static_cast<std::size_t>(x * _boardSize.y + y));
}

const BoxData& BoardData::Item(int x, int y) const {
    return _boxList.at(static_cast<std::size_t>(x * _boardSize.y + y));
}

UnitData& BoardData::PlaceUnit(VecInt coordinate, UnitType type, bool crowned) {
    if (!Contains(coordinate))
        throw std::invalid_argument("Box " + Text(coordinate) + " is off the board");
    BoxData& box = Item(coordinate.x, coordinate.y);
    if (box.Unit != nullptr)
        throw std::invalid_argument("Box " + Text(coordinate) + " is occupied");
    UnitData& unit = _units.emplace_back();
    unit.Crowned = crowned;
    unit.Coordinate = coordinate;
    unit.Box = &box;
    unit.UnitType = type;
    box.Unit = &unit;
    return unit;
}

void BoardData::ApplyModification(std::span<const MoveData> moves) {
    for (const MoveData& step : moves) {
        UnitData* unit = step.StartBox->Unit;
        if (unit == nullptr) {
            throw std::invalid_argument("No piece on box " + Text(step.StartBox->Coordinate) +
                                        " to move");
        }
        step.StartBox->Unit = nullptr;
        unit->Coordinate = step.EndBox->Coordinate;
        step.EndBox->Unit = unit;
        if (step.DestroyableUnit != nullptr) {
            // The captured piece keeps its coordinate so that it can be put back.
            const VecInt c = step.DestroyableUnit->Coordinate;
            Item(c.x, c.y).Unit = nullptr;
        }
        // Logged only once the step is complete, so after a throw the log holds exactly the steps
        // that need undoing.
        _modifications.push_back(step);
    }
}

void BoardData::ClearModifications() {
    // Newest first, because a chain may land on the box of a piece it captured earlier: the mover
    // has to leave that box before the earlier step puts the captured piece back there.
    for (auto it = _modifications.rbegin(); it != _modifications.rend(); ++it) {
        UnitData* unit = it->EndBox->Unit;
        it->EndBox->Unit = nullptr;
        if (unit != nullptr) {
            unit->Coordinate = it->StartBox->Coordinate;
            it->StartBox->Unit = unit;
        }
        if (it->DestroyableUnit != nullptr) {
            const VecInt c = it->DestroyableUnit->Coordinate;
            Item(c.x, c.y).Unit = it->DestroyableUnit;
        }
    }
    _modifications.clear();
}
