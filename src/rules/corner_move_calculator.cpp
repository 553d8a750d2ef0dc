/*
 * Generates diagonal moves and capture sequences for the pieces of one side and picks the captures
 * the rule variant prefers. Queries that search the board first call Begin, which caches its size
 * and box pointer; rays are then walked by pointer stride. Search explores captures depth first:
 * the chain so far sits on _stack, and the captured pieces stay on their boxes. Finished chains go
 * into the flat _found buffer, which GetAllCuts filters with Score and turns into result lists.
 * These buffers are members shared by the queries, so one object cannot run two searches at once.
 */
#include "rules/corner_move_calculator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

#include "rules/rules_log.h"

namespace {

// Indexed by ray number, so the entries must match the cases in RayCount: a step and a count taken
// from different rays could lead PathOf off the board. y grows on the Up rays and falls on the
// Down rays.
constexpr VecInt kRaySteps[4] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
constexpr int kBothRays[] = {UpRight, DownRight, DownLeft, UpLeft};
constexpr int kPositiveRays[] = {UpRight, UpLeft};
constexpr int kNegativeRays[] = {DownRight, DownLeft};

// The rays a direction looks along; none for a value outside the enumeration.
std::span<const int> RaysOf(MoveDirection direction) {
    switch (direction) {
        case MoveDirection::Both:
            return kBothRays;
        case MoveDirection::Positive:
            return kPositiveRays;
        case MoveDirection::Negative:
            return kNegativeRays;
    }
    return {};
}

bool IsDirection(MoveDirection direction) {
    return !RaysOf(direction).empty();
}

// Number of boxes on ray r from c on a W by H board (0 or less: absent).
int RayCount(VecInt c, int r, int w, int h) {
    // The start box is not counted, and the nearer edge decides. From (2, 5) on an 8 by 8 board
    // UpRight gives min(5, 2) = 2, the boxes (3, 6) and (4, 7).
    switch (r) {
        case UpRight:
            return std::min(w - 1 - c.x, h - 1 - c.y);
        case DownRight:
            return std::min(w - 1 - c.x, c.y);
        case DownLeft:
            return std::min(c.x, c.y);
        default:
            return std::min(c.x, h - 1 - c.y);
    }
}

// A ray walked through the contiguous column-major boxes by a fixed pointer stride.
struct StridedPath {
    // Index 0 is the box next to the start, not the start itself. Nothing checks the index, so
    // callers must stay below count.
    BoxData* first;
    std::ptrdiff_t stride;
    int count;
    int size() const { return count; }
    BoxData& operator[](int i) const { return first[i * stride]; }
};

// A ray handed in by a caller as a list of boxes.
struct ListPath {
    std::span<BoxData* const> boxes;
    int size() const { return static_cast<int>(boxes.size()); }
    BoxData& operator[](int i) const { return *boxes[static_cast<std::size_t>(i)]; }
};

// The pieces captured so far, read straight off the search stack.
struct StackIgnore {
    // A view of _stack that a push may invalidate, which is why Search and CanGoOn build a new one
    // for each ray.
    std::span<const MoveData> steps;
    bool Contains(const UnitData* unit) const {
        for (const MoveData& step : steps) {
            if (step.DestroyableUnit == unit) return true;
        }
        return false;
    }
};

struct ListIgnore {
    const std::vector<UnitData*>* units;
    bool Contains(const UnitData* unit) const {
        return units != nullptr && std::find(units->begin(), units->end(), unit) != units->end();
    }
};

// The search parameters of one piece; they never change along a sequence.
struct SearchParams {
    // Whether empty boxes may be crossed before the captured piece. Search uses this field and
    // allowLeadCut only when fixedEnd is set; the free-landing branch crosses empty boxes and
    // takes crowned pieces regardless.
    bool canSkipBox;
    // When set, a capture lands right behind the piece; otherwise the landing is chosen among the
    // empty boxes behind it.
    bool fixedEnd;
    MoveDirection direction;
    UnitType targetType;
    bool allowLeadCut;
    bool endJumpAtEnd;
    int promotionRow;
};

std::out_of_range ArgumentOutOfRange(const char* parameter) {
    return std::out_of_range(
        std::string("Specified argument was out of the range of valid values. (Parameter '") +
        parameter + "')");
}

}  // namespace

struct CornerMoveCalculator::Impl {
    // Points the work buffers at the current board; every query starts here.
    static void Begin(CornerMoveCalculator& self) {
        IBoardData* board = self.Board();
        if (board == nullptr) throw std::logic_error("The move generator has no board to search");
        const VecInt size = board->BoardSize();
        self._width = size.x;
        self._height = size.y;
        self._boxes = board->BoxEnumerable().data();
    }

    static StridedPath PathOf(const CornerMoveCalculator& self, VecInt c, int r, int count) {
        const VecInt step = kRaySteps[r];
        // Callers pass a count above 0; otherwise first could lie outside the boxes. On a board of
        // height 8, UpRight from (2, 3) starts at index 3 * 8 + 4 = 28 with stride 9, so the next
        // box is 37, which is (4, 5).
        BoxData* first = self._boxes + (c.x + step.x) * self._height + (c.y + step.y);
        return {first, step.x * self._height + step.y, count};
    }

    template <class Path>
    static bool SimpleAlongPath(BoxData& start, const Path& path, bool canSkipBox,
                                std::vector<MoveData>& out) {
        // False means there is no box on the path, or a plain step would meet an occupied one.
        // With canSkipBox the result is true even if the first box is taken and nothing is added.
        if (path.size() == 0) return false;
        if (!canSkipBox) {
            if (path[0].Unit != nullptr) return false;
            out.push_back({&start, &path[0], nullptr});
            return true;
        }
        // A flying king slides over empty boxes and stops before the first piece.
        for (int i = 0; i < path.size() && path[i].Unit == nullptr; ++i) {
            out.push_back({&start, &path[i], nullptr});
        }
        return true;
    }

    static void AppendSimpleMoves(CornerMoveCalculator& self, BoxData& start, bool canSkipBox,
                                  MoveDirection direction, std::vector<MoveData>& out) {
        const VecInt c = start.Coordinate;
        for (int r : RaysOf(direction)) {
            const int count = RayCount(c, r, self._width, self._height);
            if (count > 0) SimpleAlongPath(start, PathOf(self, c, r, count), canSkipBox, out);
        }
    }

    // The capture with a fixed landing box along one path, if any.
    template <class Path, class Ignore>
    static std::optional<MoveData> Cut(BoxData& start, const Path& path, bool canSkipBox,
                                       UnitType targetType, bool allowLeadCut,
                                       const Ignore& ignore) {
        // A capture needs two boxes, the piece and the landing behind it. Without canSkipBox the
        // piece must stand on path[0]; with it the first piece met is the candidate. For a path of
        // empty, enemy, empty, k becomes 1 and the landing is path[2].
        const int length = path.size();
        if (length < 2) return std::nullopt;
        int k = 0;
        if (canSkipBox) {
            while (k < length && path[k].Unit == nullptr) ++k;
            if (k == length) return std::nullopt;
        } else if (path[0].Unit == nullptr) {
            return std::nullopt;
        }
        // ignore is not asked about the candidate itself, so a piece captured earlier can be
        // returned here; Search rejects it afterwards.
        UnitData* candidate = path[k].Unit;
        if (candidate->UnitType != targetType) return std::nullopt;
        if (!allowLeadCut && candidate->Crowned) return std::nullopt;
        if (k == length - 1) return std::nullopt;
        BoxData& landing = path[k + 1];
        // A piece captured earlier in the sequence counts as free to land on.
        if (landing.Unit != nullptr && !ignore.Contains(landing.Unit)) return std::nullopt;
        // A king can be taken from a distance only with a free landing.
        if (k > 0 && candidate->Crowned) return std::nullopt;
        return MoveData{&start, &landing, candidate};
    }

    // The first landing index of a free-landing capture along a path (-1: none) and the piece.
    template <class Path, class Ignore>
    static int FreeLanding(const Path& path, UnitType targetType, const Ignore& ignore,
                           UnitData*& piece) {
        const int length = path.size();
        if (length < 2) return -1;
        // The walk goes no further than the last box, so path[k + 1] exists below; reaching the
        // last box means there is no piece with a box behind it.
        int k = 0;
        while (k < length - 1 && path[k].Unit == nullptr) ++k;
        if (k == length - 1) return -1;
        piece = path[k].Unit;
        if (piece->UnitType != targetType) return -1;
        // Stricter than Cut: the landing must be really empty, and a piece captured earlier blocks
        // both as landing and as target.
        if (path[k + 1].Unit != nullptr) return -1;
        if (ignore.Contains(piece)) return -1;
        return k + 1;
    }

    // Whether a free-landing king that lands on box, having just taken piece, can capture
    // again from there.
    static bool CanGoOn(CornerMoveCalculator& self, BoxData& box, UnitData* piece,
                        const SearchParams& p) {
        // A trial step, so that piece already counts as captured while the rays are tested;
        // otherwise the king could seem to jump it again backwards. StackIgnore reads only
        // DestroyableUnit, so the start box can stay null. The loop is left by break, not return,
        // so that the pop below still happens.
        self._stack.push_back({nullptr, &box, piece});
        bool goesOn = false;
        for (int r : RaysOf(p.direction)) {
            const int count = RayCount(box.Coordinate, r, self._width, self._height);
            if (count <= 0) continue;
            UnitData* next = nullptr;
            if (FreeLanding(PathOf(self, box.Coordinate, r, count), p.targetType,
                            StackIgnore{self._stack}, next) >= 0) {
                goesOn = true;
                break;
            }
        }
        self._stack.pop_back();
        return goesOn;
    }

    // Depth-first search for complete capture sequences from start; the sequence so far is
    // on _stack. Finished sequences are copied to _found.
    static void Search(CornerMoveCalculator& self, BoxData& start, const SearchParams& p,
                       bool hasLastMoves) {
        // The number of finished chains tells at the end whether a deeper call completed one. The
        // recursion ends because each step takes a piece not yet on _stack, so it cannot go deeper
        // than the number of target pieces.
        const std::size_t before = self._foundEnds.size();
        const VecInt c = start.Coordinate;
        for (int r : RaysOf(p.direction)) {
            const int count = RayCount(c, r, self._width, self._height);
            if (count <= 0) continue;
            const StridedPath path = PathOf(self, c, r, count);
            if (p.fixedEnd) {
                // A pawn that may capture backwards stops on its promotion row when the
                // variant says so.
                if (p.endJumpAtEnd && p.direction == MoveDirection::Both && c.y == p.promotionRow) {
                    continue;
                }
                const StackIgnore ignore{self._stack};
                const std::optional<MoveData> cut =
                    Cut(start, path, p.canSkipBox, p.targetType, p.allowLeadCut, ignore);
                // Captured pieces stay on their boxes during the search, so a ray can meet one
                // again. It blocks the ray: it is neither jumped twice nor looked past.
                if (!cut || ignore.Contains(cut->DestroyableUnit)) continue;
                self._stack.push_back(*cut);
                Search(self, *cut->EndBox, p, true);
                self._stack.pop_back();
            } else {
                UnitData* piece = nullptr;
                const int from = FreeLanding(path, p.targetType, StackIgnore{self._stack}, piece);
                if (from < 0) continue;
                // A capture is carried out in full: when one landing box of this jump lets
                // the king go on, the boxes where it would have to stop are not offered.
                // Under a majority rule those shorter sequences lose anyway.
                int end = from;
                // Finds the end of the run of empty landing boxes and, on the way, whether one of
                // them lets the king go on; after the first success only the end is still sought.
                // With empty, enemy, empty, empty, own piece, from is 2 and end becomes 4. If only
                // box 3 goes on, the second loop skips box 2; if neither does, both are offered.
                bool anyGoesOn = false;
                for (; end < path.size() && path[end].Unit == nullptr; ++end) {
                    if (!anyGoesOn) anyGoesOn = CanGoOn(self, path[end], piece, p);
                }
                for (int i = from; i < end; ++i) {
                    if (anyGoesOn && !CanGoOn(self, path[i], piece, p)) continue;
                    self._stack.push_back({&start, &path[i], piece});
                    Search(self, path[i], p, true);
                    self._stack.pop_back();
                }
            }
        }
        // Nothing extends the chain so far: it is complete.
        if (hasLastMoves && self._foundEnds.size() == before) {
            self._found.insert(self._found.end(), self._stack.begin(), self._stack.end());
            self._foundEnds.push_back(static_cast<std::uint32_t>(self._found.size()));
        }
    }

    // The mover leaves its start box for the whole capture: a sequence may cross that box or
    // end on it (a round trip), as every federation plays it. Put back when the search ends.
    class LiftedPiece {
    public:
        // Only the box's link is cleared; the piece keeps its own fields. Putting it back in the
        // destructor also covers an exception during the search.
        explicit LiftedPiece(BoxData& box) : _box(box), _unit(box.Unit) { box.Unit = nullptr; }
        ~LiftedPiece() { _box.Unit = _unit; }
        LiftedPiece(const LiftedPiece&) = delete;
        LiftedPiece& operator=(const LiftedPiece&) = delete;

    private:
        BoxData& _box;
        UnitData* _unit;
    };

    static SearchParams ParamsFor(const CornerMoveCalculator& self, const UnitData& unit) {
        const ::Rule& rule = self.Rule();
        const UnitType target = UnitTypeExtensions::Other(unit.UnitType);
        // The mover's promotion row, told by the side it captures.
        const int promotionRow =
            UnitTypeExtensions::Backward(target) == MoveDirection::Positive ? self._height - 1 : 0;
        if (unit.Crowned) {
            // Values are matched to SearchParams by position, and neighbouring bools would swap
            // without a compile error. Kings look along all four rays and may take other kings
            // whatever the rule says about pawns.
            return {rule.CanLeadMoveMultiBox(),
                    rule.IsLeadCutEndPositionFixed(),
                    MoveDirection::Both,
                    target,
                    true,
                    false,
                    promotionRow};
        }
        const MoveDirection direction = rule.AllowBackwardCutForPawns()
                                            ? MoveDirection::Both
                                            : UnitTypeExtensions::Forward(unit.UnitType);
        // A pawn takes only the piece next to it and lands right behind it.
        // ContinuePawnJumpAtBoardEnd is inverted because the rule says when to go on and the field
        // says when to stop; the field has an effect only if the pawn may also capture backwards.
        return {false,
                true,
                direction,
                target,
                rule.AllowPawnCutLead(),
                !rule.ContinuePawnJumpAtBoardEnd(),
                promotionRow};
    }

    // One criterion over the sequences listed in kept (indices for seqAt); compacts kept in
    // place to the sequences it keeps, in order, and returns (value, new count).
    template <class SeqAt>
    static std::pair<std::int32_t, std::size_t> Score(CutOrder order, const UnitData& unit,
                                                      std::span<std::uint32_t> kept,
                                                      const SeqAt& seqAt,
                                                      std::vector<std::int32_t>& values) {
        auto captures = [](std::span<const MoveData> seq) {
            std::int32_t n = 0;
            for (const MoveData& step : seq) n += step.IsCut() ? 1 : 0;
            return n;
        };
        auto kingCaptures = [](std::span<const MoveData> seq) {
            std::int32_t n = 0;
            for (const MoveData& step : seq) n += step.IsCut() && step.DestroyableUnit->Crowned;
            return n;
        };
        auto firstKing = [](std::span<const MoveData> seq) {
            for (std::size_t i = 0; i < seq.size(); ++i) {
                if (seq[i].IsCut() && seq[i].DestroyableUnit->Crowned) {
                    return static_cast<std::int32_t>(i);
                }
            }
            return std::int32_t{-1};
        };
        auto evaluate = [&](auto&& value) {
            values.clear();
            for (std::uint32_t index : kept) values.push_back(value(seqAt(index)));
        };
        // Keeps the sequences whose value equals target, in order.
        auto keepEqual = [&](std::int32_t target) {
            // Compacting in place works because n never passes i, so no unread index is
            // overwritten. With kept {4, 5, 6}, values {2, 3, 3} and target 3, kept then starts
            // with {5, 6} and 2 is returned; entries past that count are stale.
            std::size_t n = 0;
            for (std::size_t i = 0; i < kept.size(); ++i) {
                if (values[i] == target) kept[n++] = kept[i];
            }
            return n;
        };
        const std::size_t all = kept.size();

        switch (order) {
            case CutOrder::MultipleCut:
            case CutOrder::MultipleLeadCut: {
                // max_element needs at least one value to point at. When no sequence takes a king,
                // the best king count is 0 and all sequences stay.
                if (all == 0) return {0, 0};
                if (order == CutOrder::MultipleCut)
                    evaluate(captures);
                else
                    evaluate(kingCaptures);
                const std::int32_t best = *std::max_element(values.begin(), values.end());
                return {best, keepEqual(best)};
            }
            case CutOrder::MultipleCutWithLead: {
                // For a pawn this criterion is neutral: value 0 and nothing filtered.
                if (all == 0 || !unit.Crowned) return {0, all};
                evaluate(captures);
                const std::int32_t best = *std::max_element(values.begin(), values.end());
                if (RulesLogEnabled()) RulesLog("Value:" + std::to_string(best));
                return {best, keepEqual(best)};
            }
            case CutOrder::CaptureKinFirst: {
                evaluate(firstKing);
                std::int32_t best = std::numeric_limits<std::int32_t>::max();
                for (std::int32_t v : values) {
                    if (v >= 0) best = std::min(best, v);
                }
                if (best == std::numeric_limits<std::int32_t>::max()) return {0, all};
                // The earlier the first king falls, the higher the value: at step 0 it is 10, at
                // step 2 it is 8. Sequences without a king are dropped here, while a piece that
                // has no king capture at all gets 0 and keeps everything.
                return {10 - best, keepEqual(best)};
            }
            case CutOrder::FreeChoice:
                return {0, all};
            case CutOrder::CaptureWithLead:
                // Filters nothing; the value only lifts a crowned piece above the others when
                // GetAllCuts compares pieces.
                return {all > 0 && unit.Crowned ? 1 : 0, all};
        }
        throw ArgumentOutOfRange("order");
    }

    static std::span<const MoveData> Found(const CornerMoveCalculator& self, std::uint32_t i) {
        const std::uint32_t begin = i == 0 ? 0 : self._foundEnds[i - 1];
        return {self._found.data() + begin, self._found.data() + self._foundEnds[i]};
    }

    // Copies the steps out, because the next search clears the buffers; the box and piece pointers
    // in them still refer to the board.
    static std::vector<std::vector<MoveData>> TakeFound(const CornerMoveCalculator& self) {
        std::vector<std::vector<MoveData>> result;
        result.reserve(self._foundEnds.size());
        for (std::uint32_t i = 0; i < self._foundEnds.size(); ++i) {
            const std::span<const MoveData> seq = Found(self, i);
            result.emplace_back(seq.begin(), seq.end());
        }
        return result;
    }
};

CornerMoveCalculator::CornerMoveCalculator(const ::Rule& rule) : MoveCalculator(rule) {}

CornerMoveCalculator::~CornerMoveCalculator() = default;

// A ray without boxes keeps its default entry. From the corner (0, 0) of an 8 by 8 board only
// UpRight is set, starting at (1, 1) with 7 boxes.
CornerRays CornerMoveCalculator::GetCornerCoordinates(VecInt coordinate) const {
    const VecInt size = BoxSize();
    CornerRays rays;
    for (int r = 0; r < 4; ++r) {
        const int count = RayCount(coordinate, r, size.x, size.y);
        if (count > 0) rays[r] = Ray{coordinate + kRaySteps[r], kRaySteps[r], count};
    }
    return rays;
}

// Gives one list per piece that can move, in column-major order, and each move has a single step.
// Captures are not considered here.
MoveInfoLists CornerMoveCalculator::GetSimpleMoves(UnitType toUnit) {
    Impl::Begin(*this);
    MoveInfoLists result;
    const std::size_t boxCount =
        static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height);
    for (std::size_t i = 0; i < boxCount; ++i) {
        BoxData& box = _boxes[i];
        UnitData* unit = box.Unit;
        if (unit == nullptr || unit->UnitType != toUnit) continue;
        const bool canSkipBox = unit->Crowned && Rule().CanLeadMoveMultiBox();
        const MoveDirection direction =
            unit->Crowned ? MoveDirection::Both : UnitTypeExtensions::Forward(unit->UnitType);
        _steps.clear();
        Impl::AppendSimpleMoves(*this, box, canSkipBox, direction, _steps);
        if (_steps.empty()) continue;
        std::vector<MoveInfoData>& alternatives = result.emplace_back();
        alternatives.reserve(_steps.size());
        for (const MoveData& step : _steps) alternatives.push_back({unit, {step}});
    }
    return result;
}

std::vector<MoveData> CornerMoveCalculator::GetSimpleMovesForBox(BoxData& startBox, bool canSkipBox,
                                                                 MoveDirection direction) {
    // Checked up front, because an unknown direction would otherwise look along no ray and seem
    // like a piece that cannot move.
    if (!IsDirection(direction)) throw ArgumentOutOfRange("direction");
    Impl::Begin(*this);
    std::vector<MoveData> steps;
    Impl::AppendSimpleMoves(*this, startBox, canSkipBox, direction, steps);
    return steps;
}

std::optional<std::vector<MoveData>> CornerMoveCalculator::GetSimpleMovesForPath(
    BoxData& startBox, std::span<BoxData* const> path, bool canSkipBox) const {
    std::vector<MoveData> steps;
    // The caller's path supplies the boxes, so Begin is not needed. A blocked plain step gives
    // nullopt, a blocked flying one an empty list.
    if (!Impl::SimpleAlongPath(startBox, ListPath{path}, canSkipBox, steps)) return std::nullopt;
    return steps;
}

std::vector<std::vector<MoveData>> CornerMoveCalculator::GetAllMoveCuts(
    BoxData& startBox, bool canSkipBox, bool fixedEnd, MoveDirection direction, UnitType targetType,
    bool allowLeadCut, bool endJumpAtEnd, const std::vector<MoveData>* lastMoves) {
    Impl::Begin(*this);
    const int promotionRow =
        UnitTypeExtensions::Backward(targetType) == MoveDirection::Positive ? _height - 1 : 0;
    const SearchParams params{canSkipBox,   fixedEnd,     direction,   targetType,
                              allowLeadCut, endJumpAtEnd, promotionRow};
    _stack.clear();
    // The chain already played is copied onto the stack, so its pieces count as captured and the
    // returned sequences begin with its steps. If nothing extends it, the chain itself comes back
    // as the result.
    if (lastMoves != nullptr) _stack = *lastMoves;
    _found.clear();
    _foundEnds.clear();
    // With a chain under way startBox is only where the mover has landed; the piece itself still
    // stands on the first step's start box, and that is the box to empty.
    BoxData& origin = _stack.empty() ? startBox : *_stack.front().StartBox;
    const Impl::LiftedPiece lifted(origin);
    Impl::Search(*this, startBox, params, lastMoves != nullptr);
    return Impl::TakeFound(*this);
}

std::optional<MoveData> CornerMoveCalculator::GetCut(
    BoxData& startBox, std::span<BoxData* const> path, bool canSkipBox, UnitType targetType,
    bool allowLeadCut, const std::vector<UnitData*>* ignoreUnits) const {
    // The ignored pieces only free their boxes for landing; whether the captured piece is itself
    // on the list is left to the caller.
    return Impl::Cut(startBox, ListPath{path}, canSkipBox, targetType, allowLeadCut,
                     ListIgnore{ignoreUnits});
}

std::vector<MoveData> CornerMoveCalculator::GetCutsWithNonFixedEnd(
    BoxData& startBox, std::span<BoxData* const> path, UnitType targetType,
    const std::vector<UnitData*>* ignoreUnits) const {
    std::vector<MoveData> steps;
    const ListPath boxes{path};
    UnitData* piece = nullptr;
    const int from = Impl::FreeLanding(boxes, targetType, ListIgnore{ignoreUnits}, piece);
    if (from < 0) return steps;
    // Lists all the landings, without the preference Search gives to those that let the king go
    // on.
    for (int i = from; i < boxes.size() && boxes[i].Unit == nullptr; ++i) {
        steps.push_back({&startBox, &boxes[i], piece});
    }
    return steps;
}

std::int32_t CornerMoveCalculator::ScoreToCutReason(CutOrder order, const UnitData& unit,
                                                    const std::vector<std::vector<MoveData>>& moves,
                                                    std::vector<std::vector<MoveData>>& bestMoves) {
    // Score works on indices, so no sequence is copied until the choice is made. An unknown order
    // throws before bestMoves is touched.
    std::vector<std::uint32_t> kept(moves.size());
    for (std::uint32_t i = 0; i < kept.size(); ++i) kept[i] = i;
    auto seqAt = [&](std::uint32_t i) { return std::span<const MoveData>(moves[i]); };
    const auto [value, count] = Impl::Score(order, unit, kept, seqAt, _values);
    std::vector<std::vector<MoveData>> result;  // moves and bestMoves may be the same list
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i) result.push_back(moves[kept[i]]);
    bestMoves = std::move(result);
    return value;
}

MoveInfoLists CornerMoveCalculator::GetAllCuts(UnitType toUnit) {
    Impl::Begin(*this);
    _found.clear();
    _foundEnds.clear();
    _kept.clear();
    _pieces.clear();

    // Every piece's complete capture sequences, pieces in column-major order.
    const std::size_t boxCount =
        static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height);
    for (std::size_t i = 0; i < boxCount; ++i) {
        BoxData& box = _boxes[i];
        UnitData* unit = box.Unit;
        if (unit == nullptr || unit->UnitType != toUnit) continue;
        // _foundEnds grows across pieces, so the numbers from first up to, but not including, last
        // are this piece's sequences.
        const std::uint32_t first = static_cast<std::uint32_t>(_foundEnds.size());
        _stack.clear();
        // Lives for one pass of the loop, so the piece is back on its box before the next one
        // searches. The parameters come from unit, as box.Unit is null by now.
        const Impl::LiftedPiece lifted(box);
        Impl::Search(*this, box, Impl::ParamsFor(*this, *unit), false);
        const std::uint32_t last = static_cast<std::uint32_t>(_foundEnds.size());
        if (last == first) continue;
        const std::uint32_t begin = static_cast<std::uint32_t>(_kept.size());
        for (std::uint32_t s = first; s < last; ++s) _kept.push_back(s);
        _pieces.push_back({unit, begin, static_cast<std::uint32_t>(_kept.size()), 0});
    }
    if (_pieces.empty()) return {};

    static constexpr CutOrder kMajority[] = {CutOrder::MultipleCut};
    const std::vector<CutOrder>& orders = Rule().CutOrders();
    const std::span<const CutOrder> criteria =
        orders.empty() ? std::span<const CutOrder>(kMajority) : std::span<const CutOrder>(orders);

    // Each criterion sees only what the earlier ones kept; later criteria weigh ten times less.
    auto seqAt = [this](std::uint32_t i) { return Impl::Found(*this, i); };
    for (std::size_t j = 0; j < criteria.size(); ++j) {
        // The weights start at 100000, 10000, 1000. With MultipleCut before MultipleLeadCut, three
        // captures with one king among them score 3 * 100000 + 1 * 10000 = 310000, ahead of 300000
        // for three pawns.
        const auto weight =
            static_cast<std::int64_t>(std::pow(10.0f, 5.0f - static_cast<float>(j)));
        for (PieceCuts& piece : _pieces) {
            const std::span<std::uint32_t> kept(_kept.data() + piece.KeptBegin,
                                                piece.KeptEnd - piece.KeptBegin);
            const auto [value, count] = Impl::Score(criteria[j], *piece.Unit, kept, seqAt, _values);
            piece.Score += weight * value;
            // Shrinks the slice to what Score kept at its front; the slices of other pieces are
            // not touched. Filtering is per piece, and pieces meet only in the comparison of total
            // scores below.
            piece.KeptEnd = piece.KeptBegin + static_cast<std::uint32_t>(count);
        }
    }

    // Equal top scores keep column-major order (what a stable sort would give).
    std::int64_t best = std::numeric_limits<std::int64_t>::min();
    for (const PieceCuts& piece : _pieces) best = std::max(best, piece.Score);
    MoveInfoLists result;
    for (const PieceCuts& piece : _pieces) {
        // A piece below the top score is dropped with all its sequences; several pieces can share
        // the top.
        if (piece.Score != best) continue;
        std::vector<MoveInfoData>& alternatives = result.emplace_back();
        alternatives.reserve(piece.KeptEnd - piece.KeptBegin);
        for (std::uint32_t k = piece.KeptBegin; k < piece.KeptEnd; ++k) {
            const std::span<const MoveData> seq = Impl::Found(*this, _kept[k]);
            alternatives.push_back({piece.Unit, std::vector<MoveData>(seq.begin(), seq.end())});
        }
    }
    return result;
}
