#pragma once
// The learned evaluation: weights fitted to the engine's own games (tools/train) over the
// hand-set score, the men and kings, and the men standing in every 2x4 region of the board,
// each blended between the opening and the ending by the pieces left. One weights file per
// board size (assets/eval/NxN.weights).
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "search/evaluation.h"

namespace Search {

// The regions: every window of 2 rows by 4 columns, which holds 4 playable squares. A
// region's contents (empty or a king, a black man, a white man on each square) are one of
// 3^4 states.
constexpr int kRegionSquares = 4;
constexpr int kRegionStates = 81;

class RegionLayout {
public:
    explicit RegionLayout(const Variant& variant);
    int Count() const { return static_cast<int>(_squares.size()); }
    // The squares of region r, ordered by row then column.
    const std::array<std::uint8_t, kRegionSquares>& Squares(int r) const {
        return _squares[static_cast<std::size_t>(r)];
    }
    // The region the board turned half round puts in r's place.
    int Turned(int r) const { return _turned[static_cast<std::size_t>(r)]; }
    // The state of r on the turned board with the colours swapped.
    int Mirrored(int state) const { return _mirrored[static_cast<std::size_t>(state)]; }
    // The states of every region of a position.
    void States(const Position& p, std::uint8_t* out) const;
    // f(region, state) for every region, in order; on the evaluation's hot path.
    template <class F>
    void ForEachState(const Position& p, F&& f) const {
        if (_fitsInWord) {
            Each(static_cast<std::uint64_t>(p.pieces[Black] & ~p.kings),
                 static_cast<std::uint64_t>(p.pieces[White] & ~p.kings), f);
        } else {
            Each(p.pieces[Black] & ~p.kings, p.pieces[White] & ~p.kings, f);
        }
    }

private:
    void ReadRows(const Variant& v);
    // Each row's men as one base-3 number, then each region as two pairs of digits of its two
    // rows: a few loads a region.
    template <class Word, class F>
    void Each(Word black, Word white, F& f) const {
        std::array<std::uint16_t, 12> rows;
        for (std::size_t y = 0; y < _rowStart.size(); ++y) {
            const auto b = static_cast<unsigned>(black >> _rowStart[y]) & _rowMask;
            const auto w = static_cast<unsigned>(white >> _rowStart[y]) & _rowMask;
            rows[y] = static_cast<std::uint16_t>(_ternary[b] + 2 * _ternary[w]);
        }
        for (std::size_t r = 0; r < _where.size(); ++r) {
            const auto [y, low, high] = _where[r];
            f(static_cast<int>(r), _pair[rows[y] * 8u + low] + 9 * _pair[rows[y + 1u] * 8u + high]);
        }
    }

    bool _fitsInWord;
    std::vector<std::uint8_t> _rowStart;  // the first square of each row, from y = 0
    unsigned _rowMask = 0;
    std::array<std::uint16_t, 64> _ternary{};  // a row's squares as base-3 digits of 1
    std::vector<std::uint8_t> _pair;  // digits j and j + 1 of a row's number, at 8 * row + j
    std::vector<std::array<std::uint8_t, 3>> _where;  // row, first square in it and in the next
    std::vector<std::array<std::uint8_t, kRegionSquares>> _squares;
    std::vector<int> _turned;
    std::array<std::uint8_t, kRegionStates> _mirrored{};
};

// A region weight's bound, so that a region less its mirror image fits 16 bits.
constexpr int kRegionLimit = 16383;

// Phases: 0 the opening (a full board), 1 the ending.
struct PhaseWeights {
    std::int32_t hand = 1024;  // the hand-set score's weight, in 1/1024
    std::int32_t man = 0;      // in eighths of a hundredth of a man, as the regions'
    std::int32_t king = 0;
    std::vector<std::int16_t> regions;  // region * kRegionStates + state, within kRegionLimit
};

struct LearnedWeights {
    int boardSize = 0;
    int regionCount = 0;
    PhaseWeights phase[2];
};

// The file: "DRWT", the format version, the board size and region count, then each phase's
// three scalars and its region table (little-endian), and an FNV-1a checksum of all before.
constexpr std::uint32_t kWeightsVersion = 1;
std::vector<std::uint8_t> EncodeWeights(const LearnedWeights& weights);
// Throws std::runtime_error saying what is wrong with the bytes.
LearnedWeights DecodeWeights(const std::vector<std::uint8_t>& bytes);
void WriteWeights(const LearnedWeights& weights, const std::filesystem::path& path);
LearnedWeights ReadWeights(const std::filesystem::path& path);

// Which evaluation an engine uses.
enum class EvaluationChoice {
    Default,  // the learned one where it has been proven (LearnedByDefault), else hand-set
    HandSet,
    Learned,  // the variant's weights file, or the hand-set one when it cannot be read
};

// Whether the variant's board size has weights that beat the hand-set evaluation in a match
// of that variant or of one that plays as it.
bool LearnedByDefault(const Variant& variant);
// assets/eval/NxN.weights.
std::filesystem::path WeightsPath(int boardSize);
// assets/eval/RULE_ID.weights where the variant has a file of its own (where the board
// size's regions mean other shapes, as on a board whose playable squares are the other
// colour), else WeightsPath of its board size.
std::filesystem::path WeightsPath(const Variant& variant);
// The board size's weights, read once per process (per assets folder); null, with one
// warning, when the file is missing or damaged.
std::shared_ptr<const LearnedWeights> FamilyWeights(int boardSize);
// The same for WeightsPath(variant): a damaged file of its own is not replaced by the
// board size's, which does not fit it.
std::shared_ptr<const LearnedWeights> VariantWeights(const Variant& variant);
// Where that warning goes (by default the standard error): the game sends it to its log.
void SetWeightsWarning(std::function<void(const std::string&)> warn);

// The score of the learned evaluation for the side to move.
class LearnedEvaluation {
public:
    LearnedEvaluation(const Variant& variant, std::shared_ptr<const LearnedWeights> weights);
    int operator()(const Position& position) const;
    // The hand-set score, the men, kings and region states that operator() weighs, for
    // Black; the trainer fits to these.
    struct Terms {
        int hand = 0, men = 0, kings = 0, pieces = 0;
        std::vector<std::uint8_t> states;
    };
    Terms TermsOf(const Position& position) const;
    // The opening's share of the blend, in 1/256, from the pieces on the board.
    int OpeningShare(int pieces) const;
    // Endings of kings alone, and those the hand-set evaluation calls drawn (a lone king
    // against few pieces where kings fly), keep its score: the regions see only men, and the
    // engine's short games say little about converting such endings.
    bool HandSetEnding(const Position& position) const;

private:
    const Variant& _v;
    Evaluation _hand;
    RegionLayout _layout;
    std::shared_ptr<const LearnedWeights> _w;
    std::vector<std::array<std::int16_t, 2>> _regions;  // by region and state, both phases
    int _startPieces;
    Bits _mainDiagonal = 0;
};

// What the engine calls: the choice made once, at construction.
class Evaluator {
public:
    Evaluator(const Variant& variant, EvaluationChoice choice = EvaluationChoice::Default,
              std::shared_ptr<const LearnedWeights> weights = nullptr);
    int operator()(const Position& position) const {
        return _learned ? (*_learned)(position) : _hand(position);
    }
    bool Learned() const { return _learned.has_value(); }

private:
    Evaluation _hand;
    std::optional<LearnedEvaluation> _learned;
};

}  // namespace Search
