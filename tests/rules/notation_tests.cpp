// Square names and move texts in each variant's notation, checked against the rulebooks'
// start squares and against the opening moves of published games.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "rules/corner_move_calculator.h"
#include "rules/rules.h"
#include "rules/start_position.h"

namespace {

const Rule& Variant(const std::string& id) {
    return *Rules::Default().Find(id);
}

std::string Name(const Rule& rule, VecInt c) {
    return SquareName(rule.Notation(), rule.BoardSize(), rule.IsBlackCorners(), c);
}

// The names of the start squares of the side that moves first and of the other side.
std::pair<std::set<std::string>, std::set<std::string>> StartNames(const Rule& rule) {
    std::pair<std::set<std::string>, std::set<std::string>> names;
    for (const StartPiece& piece : StartPosition(rule))
        (piece.UnitType == UnitType::Black ? names.first : names.second)
            .insert(Name(rule, piece.Coordinate));
    return names;
}

std::set<std::string> Numbers(int from, int to) {
    std::set<std::string> numbers;
    for (int n = from; n <= to; ++n) numbers.insert(std::to_string(n));
    return numbers;
}

// The text of a legal alternative of the board model.
std::string Text(const Rule& rule, const MoveInfoData& move) {
    std::vector<VecInt> path = {move.Moves.front().StartBox->Coordinate};
    bool capture = false;
    for (const MoveData& step : move.Moves) {
        path.push_back(step.EndBox->Coordinate);
        capture = capture || step.IsCut();
    }
    return rule.MoveText(path, capture);
}

// Plays `moves` from the start position, each found among the legal ones by its text;
// returns how many were found before the first that was not (all of them: moves.size()).
std::size_t PlayThrough(const Rule& rule, const std::vector<std::string>& moves,
                        std::string* missing) {
    BoardData board = StartBoard(rule);
    CornerMoveCalculator calculator(rule);
    UnitType side = UnitType::Black;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        calculator.SetBoard(board);
        const MoveInfoLists legal = calculator.GetMoves(side);
        const MoveInfoData* found = nullptr;
        std::vector<std::string> texts;
        for (const auto& perPiece : legal)
            for (const MoveInfoData& move : perPiece) {
                texts.push_back(Text(rule, move));
                if (texts.back() == moves[i]) found = &move;
            }
        if (!found) {
            std::string all;
            for (const std::string& t : texts) all += t + " ";
            *missing = moves[i] + " (legal: " + all + ")";
            calculator.SetBoard(nullptr);
            return i;
        }
        board.ApplyModification(found->Moves);
        calculator.SetBoard(nullptr);
        board = BoardData(board.BoxEnumerable(), board.BoardSize());  // a fresh model
        side = UnitTypeExtensions::Other(side);
    }
    return moves.size();
}

}  // namespace

TEST(Notation, EachVariantNamesTheStartSquaresAsItsRulebookPlacesThePieces) {
    // WCDF 1.10: the side that moves first on 1 to 12, the other on 21 to 32.
    for (const char* id : {"american", "english"}) {
        const auto [first, second] = StartNames(Variant(id));
        EXPECT_EQ(first, Numbers(1, 12)) << id;
        EXPECT_EQ(second, Numbers(21, 32)) << id;
    }
    // FPD art. 7: White, which moves first, on the twelve squares from 1.
    EXPECT_EQ(StartNames(Variant("portuguese")).first, Numbers(1, 12));
    // FID art. 2.6: black on 1 to 12, white (moving first) on 21 to 32.
    EXPECT_EQ(StartNames(Variant("italian")).first, Numbers(21, 32));
    EXPECT_EQ(StartNames(Variant("italian")).second, Numbers(1, 12));
    // FMJD 2.8: White on 31 to 50, Black on 1 to 20; 12x12: 43 to 72 and 1 to 30.
    EXPECT_EQ(StartNames(Variant("international")).first, Numbers(31, 50));
    EXPECT_EQ(StartNames(Variant("international")).second, Numbers(1, 20));
    EXPECT_EQ(StartNames(Variant("canadian")).first, Numbers(43, 72));
    // Brazilian and Czech (PDN game types 26 and 29): a chess board's coordinates, the first
    // mover on ranks 1 to 3.
    for (const char* id : {"brazilian", "czech"})
        EXPECT_EQ(StartNames(Variant(id)).first,
                  (std::set<std::string>{"a1", "c1", "e1", "g1", "b2", "d2", "f2", "h2", "a3", "c3",
                                         "e3", "g3"}))
            << id;
    EXPECT_EQ(Name(Variant("czech"), {7, 7}), "h8");
    EXPECT_EQ(Name(Variant("international"), {0, 0}), "46");
    EXPECT_EQ(Name(Variant("international"), {0, 1}), "?");  // a light square
}

TEST(Notation, PublishedOpeningsPlayThroughMoveByMove) {
    struct Case {
        const char* id;
        const char* name;
        std::vector<std::string> moves;
    };
    const Case cases[] = {
        // Checkers' Single Corner opening and the Old Fourteenth (ACF three-move ballot).
        {"american", "Single Corner", {"11-15", "22-18", "15x22", "25x18", "8-11", "29-25"}},
        {"american",
         "Old Fourteenth",
         {"11-15", "23-19", "8-11", "22-17", "4-8", "17-13", "15-18", "24-20"}},
        {"english", "Double Corner", {"9-14", "22-18", "5-9", "24-19", "11-16", "18-15"}},
        // International: the most played reply to 32-28, with its exchange on 19.
        {"international", "32-28 19-23", {"32-28", "19-23", "28x19", "14x23", "37-32"}},
        {"czech", "opening", {"c3-d4", "f6-g5", "g3-h4", "b6-c5", "d4xb6", "a7xc5"}},
    };
    for (const Case& c : cases) {
        std::string missing;
        EXPECT_EQ(PlayThrough(Variant(c.id), c.moves, &missing), c.moves.size())
            << c.id << " " << c.name << ": not legal: " << missing;
    }
}

TEST(Notation, AMultipleCaptureListsEveryLandingSquareOnlyWhereTheVariantWritesThem) {
    // Two jumps up the long diagonal from the first mover's second row: from 41 over 37 and
    // 28 to 23 in International; in checkers, where the first mover holds 1 to 12, from 8
    // by 15 to 22.
    const std::vector<VecInt> path = {{1, 1}, {3, 3}, {5, 5}};
    EXPECT_EQ(Variant("international").MoveText(path, true), "41x23");
    EXPECT_EQ(Variant("american").MoveText(path, true), "8x15x22");
    EXPECT_EQ(Variant("czech").MoveText(path, true), "b2xf6");
    EXPECT_EQ(Variant("portuguese").MoveText(std::vector<VecInt>{{0, 1}, {1, 2}}, false), "8-12");
}
