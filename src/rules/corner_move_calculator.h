#pragma once
// The diagonal move generator: quiet moves, capture sequences and their ranking.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rules/move_calculator.h"
#include "rules/ray.h"

// The generator for PawnMovementType::Corner, the only one the game uses. It keeps reusable
// work buffers (the capture search runs on one shared stack and copies a sequence only when it
// is complete), so one generator must not run two queries at once; make one per thread.
class CornerMoveCalculator : public MoveCalculator {
public:
    explicit CornerMoveCalculator(const ::Rule& rule);
    ~CornerMoveCalculator() override;

    MoveInfoLists GetSimpleMoves(UnitType toUnit) override;
    MoveInfoLists GetAllCuts(UnitType toUnit) override;

    // Quiet moves.
    CornerRays GetCornerCoordinates(VecInt coordinate) const;
    // Throws std::out_of_range naming "direction" for a value outside the enumeration.
    std::vector<MoveData> GetSimpleMovesForBox(BoxData& startBox, bool canSkipBox,
                                               MoveDirection direction);
    // None for an empty path.
    std::optional<std::vector<MoveData>> GetSimpleMovesForPath(BoxData& startBox,
                                                               std::span<BoxData* const> path,
                                                               bool canSkipBox) const;

    // Captures. Every returned sequence is complete; lastMoves is the chain so far (none at
    // the first jump).
    std::vector<std::vector<MoveData>> GetAllMoveCuts(BoxData& startBox, bool canSkipBox,
                                                      bool fixedEnd, MoveDirection direction,
                                                      UnitType targetType, bool allowLeadCut,
                                                      bool endJumpAtEnd,
                                                      const std::vector<MoveData>* lastMoves);
    std::optional<MoveData> GetCut(BoxData& startBox, std::span<BoxData* const> path,
                                   bool canSkipBox, UnitType targetType, bool allowLeadCut,
                                   const std::vector<UnitData*>* ignoreUnits) const;
    // One step per possible landing box, nearest first.
    std::vector<MoveData> GetCutsWithNonFixedEnd(BoxData& startBox, std::span<BoxData* const> path,
                                                 UnitType targetType,
                                                 const std::vector<UnitData*>* ignoreUnits) const;

    // Capture priority: the value of one criterion for one piece; bestMoves gets the
    // sequences the criterion keeps, in their order. Throws std::out_of_range naming "order"
    // for a value outside the enumeration.
    std::int32_t ScoreToCutReason(CutOrder order, const UnitData& unit,
                                  const std::vector<std::vector<MoveData>>& moves,
                                  std::vector<std::vector<MoveData>>& bestMoves);

private:
    struct Impl;
    struct PieceCuts {
        UnitData* Unit;
        std::uint32_t KeptBegin;  // range of this piece's entries in _kept
        std::uint32_t KeptEnd;
        std::int64_t Score;
    };

    // Work buffers, reused from query to query.
    BoxData* _boxes = nullptr;
    int _width = 0;
    int _height = 0;
    std::vector<MoveData> _stack;           // the capture sequence being searched
    std::vector<MoveData> _found;           // complete sequences, back to back
    std::vector<std::uint32_t> _foundEnds;  // end of each sequence in _found
    std::vector<std::uint32_t> _kept;       // sequences still in the running, per piece
    std::vector<std::int32_t> _values;
    std::vector<PieceCuts> _pieces;
    std::vector<MoveData> _steps;
};
