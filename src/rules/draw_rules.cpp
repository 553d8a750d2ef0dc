#include "rules/draw_rules.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr std::uint8_t EMPTY = 0;

std::uint8_t Code(const UnitData& unit) {
    return static_cast<std::uint8_t>(EMPTY + 1 + static_cast<int>(unit.UnitType) * 2 +
                                     (unit.Crowned ? 1 : 0));
}

bool IsMan(std::uint8_t code) {
    return code != EMPTY && (code - 1) % 2 == 0;
}

// Plies at the end of the history since the last capture or man move.
int QuietSuffix(std::span<const DrawPosition> history) {
    int plies = 0;
    for (std::size_t k = history.size(); k > 1 && !IsIrreversible(history[k - 2], history[k - 1]);
         --k)
        ++plies;
    return plies;
}

int OccurrencesOfLast(std::span<const DrawPosition> history, int quietPlies) {
    if (history.empty()) return 0;
    // Across a capture or a man move no earlier position can come back.
    const auto from = history.end() - 1 - quietPlies;
    return static_cast<int>(std::count(from, history.end(), history.back()));
}

int EndingOf(const DrawRules& rules, const DrawPosition& position) {
    return LimitedEnding(rules, position.MaterialOf(UnitType::Black),
                         position.MaterialOf(UnitType::White));
}

int EndingSuffix(const DrawRules& rules, std::span<const DrawPosition> history) {
    if (history.empty()) return -1;
    const int ending = EndingOf(rules, history.back());
    if (ending < 0) return -1;
    int plies = 0;
    for (std::size_t k = history.size(); k > 1 && EndingOf(rules, history[k - 2]) == ending; --k)
        ++plies;
    return plies;
}

}  // namespace

int LimitedEnding(const DrawRules& rules, const Material& black, const Material& white) {
    // The stronger side is part of the answer: the other side keeping a lone king is another
    // ending.
    const Material loneKing{1, 0};
    for (std::size_t i = 0; i < rules.endings.size(); ++i) {
        const std::vector<Material>& strong = rules.endings[i].strong;
        const auto in = [&strong](const Material& m) {
            return std::find(strong.begin(), strong.end(), m) != strong.end();
        };
        if (white == loneKing && in(black)) return static_cast<int>(i) * 2;
        if (black == loneKing && in(white)) return static_cast<int>(i) * 2 + 1;
    }
    return -1;
}

DrawPosition DrawPosition::Of(const BoardData& board, UnitType toMove) {
    DrawPosition position;
    position.toMove = toMove;
    const std::span<const BoxData> boxes = board.BoxEnumerable();
    position.squares.reserve(boxes.size());
    for (const BoxData& box : boxes) position.squares.push_back(box.Unit ? Code(*box.Unit) : EMPTY);
    return position;
}

Material DrawPosition::MaterialOf(UnitType side) const {
    Material material;
    const int man = EMPTY + 1 + static_cast<int>(side) * 2;
    for (const std::uint8_t code : squares) {
        if (code == man) ++material.men;
        if (code == man + 1) ++material.kings;
    }
    return material;
}

bool IsIrreversible(const DrawPosition& before, const DrawPosition& next) {
    if (before.squares.size() != next.squares.size())
        throw std::invalid_argument("Positions of different boards");
    std::size_t piecesBefore = 0, piecesNext = 0;
    for (std::size_t i = 0; i < before.squares.size(); ++i) {
        const std::uint8_t a = before.squares[i], b = next.squares[i];
        // A man left or reached this square: a man moved (or was taken, or crowned).
        if ((IsMan(a) || IsMan(b)) && a != b) return true;
        piecesBefore += a != EMPTY;
        piecesNext += b != EMPTY;
    }
    return piecesNext < piecesBefore;
}

DrawReason JudgeDraw(const DrawRules& rules, std::span<const DrawPosition> history) {
    if (history.empty()) return DrawReason::None;
    const int quiet = QuietSuffix(history);
    if (rules.repetitions > 0 && OccurrencesOfLast(history, quiet) >= rules.repetitions)
        return DrawReason::Repetition;
    if (rules.quietMoves > 0 && quiet >= 2 * rules.quietMoves) return DrawReason::MoveRule;
    const int ending = EndingOf(rules, history.back());
    if (ending >= 0 && EndingSuffix(rules, history) >= 2 * rules.endings[ending / 2].moves)
        return DrawReason::MoveRule;
    return DrawReason::None;
}

void PositionHistory::Reset(DrawPosition start) {
    _positions.clear();
    _positions.push_back(std::move(start));
}

void PositionHistory::Push(DrawPosition next) {
    if (!_positions.empty() && _positions.front().squares.size() != next.squares.size())
        throw std::invalid_argument("A position of another board size");
    _positions.push_back(std::move(next));
}

void PositionHistory::Pop() {
    if (_positions.size() > 1) _positions.pop_back();
}

int PositionHistory::Occurrences() const {
    return OccurrencesOfLast(_positions, QuietSuffix(_positions));
}

int PositionHistory::QuietPlies() const {
    return QuietSuffix(_positions);
}

int PositionHistory::EndingPlies() const {
    return EndingSuffix(_rules, _positions);
}
