// Perft against published tables. Counts are the number of move sequences of each length;
// "unique" drops alternatives of one piece with the same final box and the same captured set.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "board_fixture.h"
#include "perft.h"
#include "rules/asset/rules_asset.h"

namespace {

using Counts = std::vector<std::uint64_t>;

Counts StartPerft(const char* id, int depth, bool unique) {
    const Rule* rule = Rules::Default().Find(id);
    EXPECT_NE(rule, nullptr) << id;
    return Perft(*rule, unique).Count(depth);
}

Counts PositionPerft(const char* id, NotatedPosition position, int depth, bool unique) {
    const Rule& rule = *Rules::Default().Find(id);
    return Perft(rule, std::move(position.board), unique).Count(depth, position.toMove);
}

}  // namespace

// Initial positions: "Perft" thread on the FMJD forum (damforum.nl/bb3/viewtopic.php?f=53&t=2308)
// and "Perft for all recognized draughts variants" (damforum.nl/bb3/viewtopic.php?f=53&t=2822),
// as collected in the dctl test tables.
TEST(PerftFromStart, AmericanMatchesThePublishedTableToDepth8WithAndWithoutUnique) {
    const Counts expected{7, 49, 302, 1469, 7361, 36768, 179740, 845931};
    EXPECT_EQ(StartPerft("american", 8, false), expected);
    EXPECT_EQ(StartPerft("american", 8, true), expected);
}

TEST(PerftFromStart, EnglishCountsLikeAmerican) {
    EXPECT_EQ(StartPerft("english", 7, false), StartPerft("american", 7, false));
}

TEST(PerftFromStart, InternationalMatchesThePublishedTableToDepth6WithAndWithoutUnique) {
    const Counts expected{9, 81, 658, 4265, 27117, 167140};
    EXPECT_EQ(StartPerft("international", 6, false), expected);
    EXPECT_EQ(StartPerft("international", 6, true), expected);
}

// Depth 8 is the first where a pawn's round trip makes duplicate alternatives.
TEST(PerftFromStartDeep, InternationalDepth8CountsDuplicatesOnlyWithoutUnique) {
    EXPECT_EQ(StartPerft("international", 8, false).back(), 6483971u);
    EXPECT_EQ(StartPerft("international", 8, true).back(), 6483961u);
}

TEST(PerftFromStartDeep, BrazilianDepth8CountsDuplicatesOnlyWithoutUnique) {
    const Counts expected{7, 49, 302, 1469, 7473, 37628, 187302, 907836};
    EXPECT_EQ(StartPerft("brazilian", 8, false), expected);
    EXPECT_EQ(StartPerft("brazilian", 8, true).back(), 907830u);
}

TEST(PerftFromStartDeep, ItalianAndPortugueseMatchTheirTablesToDepth9) {
    // Portuguese plays by the Spanish table (forward-only pawns, flying kings, most pieces
    // then most kings).
    EXPECT_EQ(StartPerft("italian", 9, false).back(), 3860875u);
    EXPECT_EQ(StartPerft("portuguese", 9, false).back(), 3860866u);
}

TEST(PerftFromStartDeep, AmericanDepth10MatchesThePublishedTable) {
    EXPECT_EQ(StartPerft("american", 10, false).back(), 18391564u);
}

TEST(PerftFromStart, CzechMatchesThePublishedTableToDepth8) {
    EXPECT_EQ(StartPerft("czech", 8, false),
              (Counts{7, 49, 302, 1469, 7361, 36768, 179740, 845931}));
}

// The first depth where a flying king meets a jump with landing boxes that go on and ones
// that stop: a capture is carried out in full.
TEST(PerftFromStartDeep, CzechDepth9MatchesThePublishedTable) {
    EXPECT_EQ(StartPerft("czech", 9, false).back(), 3963671u);
}

TEST(PerftFromStart, CanadianStartsWithElevenMoves) {
    EXPECT_EQ(StartPerft("canadian", 3, false), (Counts{11, 121, 1222}));
}

// Positions with kings from the FMJD forum's "Perft" thread (damforum.nl, t=2308), unique.
TEST(PerftFromPosition, InternationalRandom178) {
    auto position =
        FromInternationalNotation("B:BK17,K24:W6,9,10,11,20,21,22,23,30,K31,33,37,41,42,43,44,46");
    EXPECT_EQ(PositionPerft("international", std::move(position), 5, true),
              (Counts{14, 55, 1168, 5432, 87195}));
}

TEST(PerftFromPosition, InternationalWoldouby) {
    auto position = FromInternationalNotation(
        "W:B12,13,14,16,18,19,21,23,24,26:W25,27,28,30,32,33,34,35,37,38");
    EXPECT_EQ(PositionPerft("international", std::move(position), 9, true),
              (Counts{6, 12, 30, 73, 215, 590, 1944, 6269, 22369}));
}

TEST(PerftFromPosition, InternationalAllKings) {
    auto position = FromInternationalNotation(
        "W:WK31,K32,K33,K34,K35,K36,K37,K38,K39,K40,K41,K42,K43,K44,K45,K46,K47,K48,K49,K50:"
        "BK1,K2,K3,K4,K5,K6,K7,K8,K9,K10,K11,K12,K13,K14,K15,K16,K17,K18,K19,K20");
    EXPECT_EQ(PositionPerft("international", std::move(position), 5, true),
              (Counts{17, 79, 352, 1399, 7062}));
}

TEST(PerftFromPosition, InternationalAlmostPromotion) {
    auto position = FromInternationalNotation("W:W6,7,8,9,10:B41,42,43,44,45");
    EXPECT_EQ(PositionPerft("international", std::move(position), 5, true),
              (Counts{9, 81, 795, 7578, 86351}));
}

// Italian positions by Ed Gilbert (damforum.nl, t=2822), duplicates kept.
TEST(PerftFromPosition, ItalianGilbertPositions) {
    EXPECT_EQ(
        PositionPerft("italian",
                      FromItalianNotation("W:W30,26,27,22,23,24,17,18,20:B14,15,16,9,11,5,6,1,3"),
                      8, false),
        (Counts{5, 13, 42, 107, 360, 1099, 3736, 12495}));
    EXPECT_EQ(PositionPerft("italian", FromItalianNotation("B:W30,21,22,17,20,K6:B25,28,9,5,1,3"),
                            6, false),
              (Counts{6, 47, 271, 1916, 10810, 73137}));
    EXPECT_EQ(PositionPerft("italian",
                            FromItalianNotation("W:WK27,K28,17,20,9,K12,8:B21,24,K19,K13,14,K11,4"),
                            5, false),
              (Counts{13, 112, 828, 6756, 46241}));
}
