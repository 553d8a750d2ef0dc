#pragma once
// The board model: a view-free copy of a position that the move generator searches.
#include <deque>
#include <span>
#include <vector>

#include "rules/box_data.h"
#include "rules/move_data.h"
#include "rules/vec_int.h"

// What the move generator needs of a position. Boxes are stored contiguously in column-major
// order (box (x, y) at index x * BoardSize().y + y), which lets the generator walk diagonals
// by pointer stride instead of asking for every box.
class IBoardData {
public:
    virtual ~IBoardData() = default;

    virtual VecInt BoardSize() const = 0;
    // Throws std::out_of_range outside the board.
    virtual BoxData& Item(int x, int y) = 0;
    virtual std::span<BoxData> BoxEnumerable() = 0;
    // Plays the steps in order; crowns nobody.
    virtual void ApplyModification(std::span<const MoveData> moves) = 0;
    // Undoes every step applied since the last clear.
    virtual void ClearModifications() = 0;
};

// The one board model of the game: owns an arena of boxes and pieces, so every pointer the
// generator hands out stays valid for the model's lifetime (also across moves of the model
// itself; copies get their own arena with the links remapped).
class BoardData : public IBoardData {
public:
    BoardData() = default;
    // An empty N by N board.
    explicit BoardData(VecInt size);
    // Copies boxes given in column-major order, together with the pieces standing on them.
    // Throws std::invalid_argument when the count or the order does not fit the size.
    BoardData(std::span<const BoxData> boxes, VecInt size);

    BoardData(const BoardData& other);
    BoardData& operator=(const BoardData& other);
    BoardData(BoardData&&) noexcept = default;
    BoardData& operator=(BoardData&&) noexcept = default;

    VecInt BoardSize() const override { return _boardSize; }
    BoxData& Item(int x, int y) override;
    const BoxData& Item(int x, int y) const;
    std::span<BoxData> BoxEnumerable() override { return _boxList; }
    std::span<const BoxData> BoxEnumerable() const { return _boxList; }

    // Throws std::invalid_argument for a step whose start box is empty (steps before it stay
    // applied and are undone by ClearModifications).
    void ApplyModification(std::span<const MoveData> moves) override;
    void ClearModifications() override;
    const std::vector<MoveData>& Modifications() const { return _modifications; }

    // Puts a new piece on an empty box of the board; throws std::invalid_argument otherwise.
    UnitData& PlaceUnit(VecInt coordinate, UnitType type, bool crowned = false);
    bool Contains(VecInt c) const {
        return c.x >= 0 && c.y >= 0 && c.x < _boardSize.x && c.y < _boardSize.y;
    }

private:
    void CopyFrom(const BoardData& other);

    VecInt _boardSize;
    std::vector<BoxData> _boxList;
    std::deque<UnitData> _units;  // a deque keeps piece addresses stable as pieces are added
    std::vector<MoveData> _modifications;
};
