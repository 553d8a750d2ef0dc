/*
 * Translates positions and moves between the board view and the board model, using square
 * coordinates as the only link between the two sides. Going to the model, the view's squares and
 * pieces are copied into plain data, and a view step is resolved to boxes of a given model. Coming
 * back, a ViewLookup takes one snapshot of the view's squares and turns steps, alternatives and
 * whole lists into handles, each level built from the one below.
 */
#include "match/board_conversions.h"

#include <deque>
#include <stdexcept>

#include "platform/services/errors.h"

namespace ExtensionFunctions {
namespace {

using Game::Array2D;
using Game::Handle;
using Game::IBox;
using Game::IUnit;

// The view's squares fetched once per conversion: Boxes() builds a new array every call.
class ViewLookup {
public:
    explicit ViewLookup(const Game::ICheckerBoard& board) : _boxes(board.Boxes()) {}

    Handle<IBox> BoxAt(VecInt c) const { return _boxes(c.x, c.y); }
    Handle<IUnit> UnitAt(VecInt c) const {
        const Handle<IBox> box = BoxAt(c);
        // A square that is gone gives the same empty handle as a square with no piece.
        return box ? box->Unit() : Handle<IUnit>();
    }

    Game::Move Step(const MoveData& data) const {
        Game::Move move;
        move.StartBox = BoxAt(data.StartBox->Coordinate);
        move.EndBox = BoxAt(data.EndBox->Coordinate);
        // The captured piece is found by where it stands now, so convert before the move is
        // applied: a jump from (2,2) to (4,4) over (3,3) reads the piece on (3,3). Without a
        // capture the handle stays empty.
        if (data.DestroyableUnit) move.DestroyableUnit = UnitAt(data.DestroyableUnit->Coordinate);
        return move;
    }

    Game::MoveInfo Alternative(const MoveInfoData& data) const {
        Game::MoveInfo info;
        info.Unit = UnitAt(data.Unit->Coordinate);
        info.Moves.reserve(data.Moves.size());
        for (const MoveData& step : data.Moves) info.Moves.push_back(Step(step));
        return info;
    }

    std::vector<Game::MoveInfo> Alternatives(const std::vector<MoveInfoData>& data) const {
        std::vector<Game::MoveInfo> result;
        result.reserve(data.size());
        for (const MoveInfoData& info : data) result.push_back(Alternative(info));
        return result;
    }

private:
    Array2D<Handle<IBox>> _boxes;
};

// The model's box at c; the model's own lookup only checks the flat index.
BoxData& ModelBox(IBoardData& model, VecInt c) {
    // A flat index alone would let a bad y slip into the next column: with x * height + y on an 8
    // by 8 board, (0,9) gives 9, which is (1,1).
    const VecInt size = model.BoardSize();
    if (c.x < 0 || c.y < 0 || c.x >= size.x || c.y >= size.y)
        throw std::out_of_range("The square is off the board.");
    return model.Item(c.x, c.y);
}

}  // namespace

BoardData ToBoardData(const Game::ICheckerBoard& board) {
    const std::vector<Handle<IBox>> boxes = board.BoxesEnumerable();
    std::vector<BoxData> boxData;
    boxData.reserve(boxes.size());
    std::deque<UnitData> units;  // stable addresses while the boxes point at them
    for (const Handle<IBox>& box : boxes) {
        if (!box) throw InvalidOperationError("A square of the board view is gone.");
        BoxData& data = boxData.emplace_back();
        data.Coordinate = box->Coordinate();
        if (const Handle<IUnit> unit = box->Unit()) {
            UnitData& unitData = units.emplace_back();
            unitData.Crowned = unit->Crowned();
            unitData.UnitType = unit->UnitType();
            // Taken from the square, so piece and box agree on the coordinate.
            unitData.Coordinate = data.Coordinate;
            data.Unit = &unitData;
        }
    }
    // The model copies the boxes with their pieces into its own arena, so link each piece
    // to its box only now that the box list no longer moves.
    for (BoxData& data : boxData)
        if (data.Unit) data.Unit->Box = &data;
    return BoardData(boxData, board.BoardSize());
}

MoveData ToData(const Game::Move& move, IBoardData& boardData) {
    if (!move.StartBox || !move.EndBox)
        throw InvalidOperationError("A square of the step is gone.");
    // The result points into boardData, so the model must outlive it.
    MoveData data;
    data.StartBox = &ModelBox(boardData, move.StartBox->Coordinate());
    data.EndBox = &ModelBox(boardData, move.EndBox->Coordinate());
    if (move.IsCut()) {
        const Handle<IBox> capturedBox = move.DestroyableUnit->Box();
        if (!capturedBox) throw InvalidOperationError("The square of the captured piece is gone.");
        // This is null when the model has no piece there, and the step then reads as a plain move;
        // boardData must hold the same position as the view.
        data.DestroyableUnit = ModelBox(boardData, capturedBox->Coordinate()).Unit;
    }
    return data;
}

Game::Move FromMoveData(const Game::ICheckerBoard& board, const MoveData& moveData) {
    return ViewLookup(board).Step(moveData);
}

Game::MoveInfo FromMoveInfoData(const Game::ICheckerBoard& board, const MoveInfoData& data) {
    return ViewLookup(board).Alternative(data);
}

std::vector<Game::MoveInfo> FromMoveInfoData(const Game::ICheckerBoard& board,
                                             const std::vector<MoveInfoData>& data) {
    return ViewLookup(board).Alternatives(data);
}

std::vector<std::vector<Game::MoveInfo>> FromMoveInfoData(const Game::ICheckerBoard& board,
                                                          const MoveInfoLists& data) {
    // One snapshot serves all the lists. An empty inner list stays as an empty entry, so indices
    // match the input.
    const ViewLookup view(board);
    std::vector<std::vector<Game::MoveInfo>> result;
    result.reserve(data.size());
    for (const std::vector<MoveInfoData>& alternatives : data)
        result.push_back(view.Alternatives(alternatives));
    return result;
}

}  // namespace ExtensionFunctions
