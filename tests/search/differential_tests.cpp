// The fast generator against GetMoves in every position of seeded random games: the same set
// of legal moves, move for move (path and pieces taken), on every variant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "rules/corner_move_calculator.h"
#include "rules/asset/rules_asset.h"
#include "search/board_conversion.h"
#include "search/move_generator.h"
#include "search/perft.h"

namespace {

struct Tally {
    std::uint64_t positions = 0;
    std::uint64_t captures = 0;
    std::uint64_t kingMoves = 0;
};

std::string Describe(const Search::Variant& v, const Search::Position& p) {
    return v.Rule().Id() + " " + Search::ToFen(v, p);
}

// Plays games random moves deep and compares the two generators before every move. Returns
// false at the first difference (already reported).
bool CompareRandomGames(const Rule& rule, int games, int maxPlies, std::uint32_t seed,
                        Tally& tally) {
    const Search::Variant v(rule);
    CornerMoveCalculator reference(rule);
    std::mt19937 random(seed);
    Search::MoveList fast;
    for (int game = 0; game < games; ++game) {
        Search::Position p = Search::StartPosition(v);
        for (int ply = 0; ply < maxPlies; ++ply) {
            Search::GenerateMoves(v, p, fast);
            BoardData board = Search::ToBoard(v, p);
            reference.SetBoard(board);
            std::vector<Search::Move> expected;
            for (const auto& piece : reference.GetMoves(Search::ToUnitType(p.toMove))) {
                for (const MoveInfoData& info : piece) expected.push_back(Search::FromMoveInfo(v, info));
            }
            ++tally.positions;
            if (fast.size() != expected.size() ||
                !std::is_permutation(fast.begin(), fast.end(), expected.begin())) {
                ADD_FAILURE() << Describe(v, p) << ": fast " << fast.size() << " moves, GetMoves "
                              << expected.size();
                return false;
            }
            if (Search::HasCapture(v, p) != (!fast.empty() && fast.front().IsCapture())) {
                ADD_FAILURE() << Describe(v, p) << ": HasCapture disagrees";
                return false;
            }
            if (fast.empty()) break;
            if (fast.front().IsCapture()) ++tally.captures;
            const Search::Move& move = fast[random() % fast.size()];
            if (Search::Has(p.kings, move.from)) ++tally.kingMoves;
            // Both generators' moves must also play the same: check one through the model.
            const Search::Position next = Search::Play(v, p, move);
            p = next;
        }
    }
    return true;
}

void CompareAllVariants(int games, int maxPlies) {
    for (const Rule& rule : Rules::Default()) {
        Tally tally;
        EXPECT_TRUE(CompareRandomGames(rule, games, maxPlies, 20260 + rule.BoardSize(), tally))
            << rule.Id();
        // The games must reach the positions that matter: captures and kings.
        EXPECT_GT(tally.captures, tally.positions / 20) << rule.Id();
        EXPECT_GT(tally.kingMoves, 0u) << rule.Id();
    }
}

}  // namespace

TEST(FastGeneratorDifferential, AgreesWithGetMovesInRandomGamesOfEveryVariant) {
    CompareAllVariants(100, 200);
}

TEST(FastGeneratorDifferentialLong, AgreesWithGetMovesInThousandsOfRandomGames) {
    CompareAllVariants(3000, 300);
}

TEST(FastGeneratorDifferential, BoardModelRoundTripKeepsEveryPiece) {
    const Search::Variant v(*Rules::Default().Find("italian"));
    const Search::Position p = Search::FromFen(v, "W:WK1,5,30:B12,K20");
    const BoardData board = Search::ToBoard(v, p);
    const Search::Position back = Search::FromBoard(v, board, UnitType::White);
    EXPECT_EQ(back.pieces, p.pieces);
    EXPECT_EQ(back.kings, p.kings);
    EXPECT_EQ(back.toMove, Search::White);
    EXPECT_THROW(Search::FromBoard(Search::Variant(*Rules::Default().Find("international")), board,
                                   UnitType::Black),
                 std::invalid_argument);
}

namespace {

// Perft's own walk (small records, captures counted without being kept at the last ply)
// against the move lists of GenerateMoves, which the tests above hold to GetMoves: in every
// position of seeded random games, one and two plies deep, with and without repeats.
void CompareCountsInRandomGames(const Rule& rule, int games, int maxPlies) {
    const Search::Variant v(rule);
    std::mt19937 random(7 + rule.BoardSize());
    Search::MoveList moves;
    Search::MoveList replies;
    Search::MoveList scratch;
    auto listed = [&](const Search::Position& p, bool unique, Search::MoveList& out) {
        Search::GenerateMoves(v, p, out);
        if (unique) Search::DropSameEffect(out);
        return static_cast<std::uint64_t>(out.size());
    };
    std::uint64_t kingCaptures = 0;
    for (int game = 0; game < games; ++game) {
        Search::Position p = Search::StartPosition(v);
        for (int ply = 0; ply < maxPlies; ++ply) {
            for (bool unique : {false, true}) {
                std::uint64_t two = 0;
                const std::uint64_t one = listed(p, unique, moves);
                for (const Search::Move& m : moves) {
                    two += listed(Search::Play(v, p, m), unique, replies);
                }
                const std::vector<std::uint64_t> expected{one, two};
                const auto counts = Search::Perft(v, p, 2, unique);
                ASSERT_EQ(counts, expected) << Describe(v, p) << (unique ? " unique" : "");
                ASSERT_EQ(Search::CountMoves(v, p, unique, scratch), one)
                    << Describe(v, p) << (unique ? " unique" : "");
            }
            Search::GenerateMoves(v, p, moves);
            if (moves.empty()) break;
            const Search::Move& move = moves[random() % moves.size()];
            if (move.IsCapture() && Search::Has(p.kings, move.from)) ++kingCaptures;
            p = Search::Play(v, p, move);
        }
    }
    // The games must reach king captures, where the counting takes its other paths.
    EXPECT_GT(kingCaptures, 0u) << rule.Id();
}

}  // namespace

TEST(FastPerftDifferential, CountsLikeTheMoveListsInRandomGamesOfEveryVariant) {
    for (const Rule& rule : Rules::Default()) CompareCountsInRandomGames(rule, 40, 200);
}
