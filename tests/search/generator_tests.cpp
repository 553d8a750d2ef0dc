// The fast generator against the published perft tables and against the board model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "perft.h"
#include "rules/asset/rules_asset.h"
#include "search/board_conversion.h"
#include "search/move_generator.h"
#include "search/perft.h"

namespace {

using Counts = std::vector<std::uint64_t>;

// The result holds a count for each depth, with the one for the asked depth last. With unique set
// the count can be lower: 6483961 instead of 6483971 for international at depth 8.
Counts FastPerft(const char* id, int depth, bool unique = false, int threads = 1) {
    const Search::Variant variant(*Rules::Default().Find(id));
    return Search::Perft(variant, Search::StartPosition(variant), depth, unique, threads);
}

// One row of a table: count belongs to this depth alone, and unique says which of the two ways of
// counting it was made with.
struct PublishedPerft {
    const char* id;
    int depth;
    bool unique;
    std::uint64_t count;
};

// Initial positions: "Perft" thread of the FMJD forum (damforum.nl/bb3/viewtopic.php?f=53&t=2308)
// and "Perft for all recognized draughts variants" (damforum.nl/bb3/viewtopic.php?f=53&t=2822).
// Canadian has no table we trust; it is checked against the board model instead.
constexpr PublishedPerft kQuick[] = {
    {"american", 8, false, 845931},      {"english", 8, false, 845931},
    {"international", 6, false, 167140}, {"brazilian", 7, false, 187302},
    {"czech", 8, false, 845931},
};
// The pairs with and without unique lie close together, 907836 and 907830 for brazilian at depth
// 8, so a slip in either way of counting shows only in an exact comparison. Italian and portuguese
// differ by just 9 at depth 9.
constexpr PublishedPerft kDeep[] = {
    {"american", 10, false, 18391564},   {"american", 11, false, 85242128},
    {"international", 8, false, 6483971}, {"international", 8, true, 6483961},
    {"international", 9, false, 41022614}, {"international", 9, true, 41022423},
    {"brazilian", 8, true, 907830},
    {"brazilian", 8, false, 907836},     {"italian", 9, false, 3860875},
    {"portuguese", 9, false, 3860866},   {"czech", 9, false, 3963671},
};

void ExpectPublished(const PublishedPerft& p) {
    EXPECT_EQ(FastPerft(p.id, p.depth, p.unique).back(), p.count)
        << p.id << " depth " << p.depth << (p.unique ? " unique" : "");
}

}  // namespace

// American, english and czech share the count 845931 at depth 8, so these rows alone cannot show
// that one of them is played by another's rules.
TEST(FastPerft, MatchesThePublishedTablesOnEveryVariant) {
    for (const PublishedPerft& p : kQuick) ExpectPublished(p);
}

// The separate suite name lets a test filter leave out these larger trees.
TEST(FastPerftDeep, MatchesThePublishedTablesAtDepth) {
    for (const PublishedPerft& p : kDeep) ExpectPublished(p);
}

// Whole vectors are compared, not just the last count, so a failure shows the first depth at which
// the two generators part. Boards larger than 8x8 branch more and are searched one ply less.
TEST(FastPerft, CountsEveryDepthLikeTheBoardModelOnAllEightVariants) {
    for (const Rule& rule : Rules::Default()) {
        const int depth = rule.BoardSize() == 8 ? 6 : 5;
        for (bool unique : {false, true}) {
            EXPECT_EQ(FastPerft(rule.Id().c_str(), depth, unique),
                      Perft(rule, unique).Count(depth))
                << rule.Id() << (unique ? " unique" : "");
        }
    }
}

// Divide gives one entry for each root move, here the 7 openings of american, and their counts
// must add up to the plain count at depth 6.
TEST(FastPerft, SplittingTheRootOverThreadsCountsTheSame) {
    EXPECT_EQ(FastPerft("international", 6, true, 3), FastPerft("international", 6, true, 1));
    const Search::Variant variant(*Rules::Default().Find("american"));
    const auto divided = Search::Divide(variant, Search::StartPosition(variant), 6, false, 2);
    std::uint64_t total = 0;
    for (const auto& d : divided) total += d.count;
    EXPECT_EQ(divided.size(), 7u);
    EXPECT_EQ(total, 36768u);
}

// After taking c7 the king may land on b6 or a5, but only from b6 can it go on over c5. That rules
// out a5 and leaves four endings beyond c5: d4, e3, f2 and g1. The capture of e7 has no
// continuation, so its three landing squares f6, g5 and h4 all stand.
TEST(FastGenerator, CzechKingMustCarryItsCaptureOutInFull) {
    // White king d8, Black men c7, c5 and e7 (the position): d8xa5 is not legal.
    const Rule& rule = *Rules::Default().Find("czech");
    const Search::Variant v(rule);
    BoardData board({8, 8});
    board.PlaceUnit({3, 7}, UnitType::White, true);
    for (VecInt c : {VecInt{2, 6}, VecInt{2, 4}, VecInt{4, 6}}) board.PlaceUnit(c, UnitType::Black);
    const Search::Position p = Search::FromBoard(v, board, UnitType::White);
    Search::MoveList moves;
    Search::GenerateMoves(v, p, moves);
    std::vector<std::string> texts;
    for (const auto& m : moves) texts.push_back(Search::MoveText(v, m));
    // The order of generation is not part of the test. The sort is by text, which is why 2x20
    // comes before 2x9x18.
    std::sort(texts.begin(), texts.end());
    // Square numbers on 8x8: d8 = 2, c7 = 6, b6 = 9, c5 = 14, a5 = 13, e7 = 7.
    EXPECT_EQ(texts, (std::vector<std::string>{"2x11", "2x16", "2x20", "2x9x18", "2x9x23",
                                               "2x9x27", "2x9x32"}));
}

TEST(FastPosition, FenAndNotationRoundTripAndBadFensAreRefused) {
    const Search::Variant v(*Rules::Default().Find("international"));
    const Search::Position start = Search::StartPosition(v);
    EXPECT_EQ(Search::ToFen(v, start).substr(0, 10), "B:W1,2,3,4");
    const Search::Position back = Search::FromFen(v, Search::ToFen(v, start));
    EXPECT_EQ(back.pieces, start.pieces);
    // The hash of a parsed position must equal that of the start position, or the two would count
    // as different positions.
    EXPECT_EQ(back.hash, start.hash);
    const Search::Position kings = Search::FromFen(v, "W:WK10,20:B31,K45");
    EXPECT_EQ(Search::ToFen(v, kings), "W:WK10,20:B31,K45");
    // In turn: nothing at all, an unknown side to move, a square past the 50 of this board, a
    // square below 1, a square named twice, a square that is no number, and an unknown colour.
    for (const char* bad : {"", "X:W1", "B:W51", "B:W0", "B:W1,1", "B:Wx", "B:Q1"}) {
        EXPECT_THROW(Search::FromFen(v, bad), std::invalid_argument) << bad;
    }
}

TEST(FastPosition, TheHashFollowsThePlayedMoves) {
    const Search::Variant v(*Rules::Default().Find("brazilian"));
    Search::Position p = Search::StartPosition(v);
    Search::MoveList moves;
    for (int ply = 0; ply < 40; ++ply) {
        Search::GenerateMoves(v, p, moves);
        if (moves.empty()) break;
        // Stepping the index by 7 varies the choice yet repeats on every run: at ply 4 with 10
        // moves it takes 28 % 10 = 8. The check for an empty list must come first, as the
        // remainder by zero is undefined.
        p = Search::Play(v, p, moves[static_cast<std::size_t>(ply * 7) % moves.size()]);
        // Play's hash is compared with one computed from scratch. The check is fatal because p
        // carries on into the next ply, where a wrong hash would only fail again.
        ASSERT_EQ(p.hash, Search::ComputeHash(p)) << "ply " << ply;
    }
}
