// Saved games: PDN written and read back, published openings replayed, and malformed or
// illegal games refused with the line of the fault.
#include <gtest/gtest.h>

#include <string>

#include "rules/pdn.h"
#include "rules/rules.h"

namespace {

int ErrorLine(const std::string& text) {
    try {
        const PdnGame game = ReadPdn(text);
        ReplayPdn(PdnVariant(game, Rules::Default()), game);
    } catch (const PdnError& e) {
        return e.Line();
    }
    return -1;
}

}  // namespace

TEST(Pdn, AGameWrittenAndReadBackIsTheSameGame) {
    PdnGame game;
    game.SetTag("Event", "Draughts \"Vs Computer\"");
    game.SetTag("Date", "2027.01.02");
    game.SetTag("White", "AI \u00B7 Hard");
    game.SetTag("Black", "Offline");
    game.SetTag("Result", "1-1");
    game.SetTag("GameType", "20");
    for (int i = 0; i < 45; ++i) game.moves.push_back(i % 2 ? "19-23" : "32x28");
    game.result = "1-1";
    const std::string text = WritePdn(game);
    EXPECT_NE(text.find("[Event \"Draughts \\\"Vs Computer\\\"\"]"), std::string::npos) << text;
    EXPECT_NE(text.find("\n\n1. 32x28 19-23 2. 32x28"), std::string::npos) << text;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
        EXPECT_LE(end - start, 79u) << "lines stay short";
    const PdnGame back = ReadPdn(text);
    EXPECT_EQ(back, game);
    EXPECT_EQ(back.Tag("White"), "AI \u00B7 Hard");
    EXPECT_EQ(WritePdn(back), text);
}

TEST(Pdn, PublishedOpeningsInTheirPdnReplayOnEachBoardSize) {
    struct Case {
        const char* text;
        std::size_t moves;
        const char* variant;
    };
    const Case cases[] = {
        {"[Event \"Single Corner\"]\n[GameType \"21\"]\n\n1. 11-15 22-18 2. 15x22 25x18\n3. 8-11 "
         "29-25 *\n",
         6, "american"},
        {"[GameType \"20\"]\n[Result \"*\"]\n\n1. 32-28 19-23 2. 28x19 14x23 {the usual "
         "exchange}\n3. 37-32 *\n",
         5, "international"},
        {"[GameType \"29\"]\n\n1. c3-d4 f6-g5 2. g3-h4 b6-c5 3. d4xb6 a7xc5 *\n", 6, "czech"},
        // No published Canadian game was at hand: an opening exchange in the 12x12 numbers.
        {"[GameType \"27\"]\n\n1. 44-38 27-33 2. 38x27 *\n", 3, "canadian"},
    };
    for (const Case& c : cases) {
        const PdnGame game = ReadPdn(c.text);
        const Rule& rule = PdnVariant(game, Rules::Default());
        EXPECT_EQ(rule.Id(), c.variant);
        EXPECT_EQ(game.moves.size(), c.moves);
        EXPECT_EQ(ReplayPdn(rule, game).size(), c.moves + 1) << c.text;
    }
}

// What other programs write beside the moves is passed over: the moves are those of the
// plain game.
TEST(Pdn, CommentsVariationsAndAnnotationsAreReadPast) {
    const PdnGame plain = ReadPdn("[GameType \"20\"]\n\n1. 32-28 19-23 2. 28x19 14x23 *\n");
    const PdnGame annotated = ReadPdn(
        "[GameType \"20\"]\n"
        "% an escaped line: 1. 31-27\n"
        "\n"
        "1. 32-28! $1 19-23?! {a comment over\n"
        "two lines, with (parentheses) and 5. 12-17} 2. 28x19 (2. 33-29 {why not (}\n"
        "23x34 (2... 17-21?? 3. 40x29)) 14x23 !? *\n");
    EXPECT_EQ(annotated.moves, plain.moves);
    EXPECT_EQ(annotated.result, "*");
    EXPECT_EQ(annotated.moveLines, (std::vector<int>{4, 4, 5, 6}));
}

TEST(Pdn, MalformedTextOrAnIllegalMoveIsRefusedWithItsLine) {
    const std::pair<const char*, int> cases[] = {
        {"[GameType \"20\"]\n[Event Draughts]\n\n1. 32-28 *\n", 2},  // a tag without quotes
        {"[GameType \"20\"]\n\n1. 32-28 19-23\n2. 28/19 *\n", 4},    // not a move
        {"[GameType \"20\"]\n\n1. 32-28 19-23\n3. 28x19 *\n", 4},    // a skipped number
        {"[GameType \"20\"]\n\n1. 32-28 19-23 *\n2. 28x19\n", 4},    // after the result
        {"[GameType \"20\"]\n\n1. 32-28 19-23\n2. 28-23 *\n", 4},    // illegal: 23 is taken
        {"[GameType \"21\"]\n\n1. 11-15 22-18\n2. 15-19 *\n", 4},    // the capture is due
        {"[GameType \"99\"]\n\n1. 32-28 *\n", 1},                    // no such variant
        {"[GameType \"20\"]\n\n1. 32-28\n233333333333333333333333. 19-23 *\n", 4},  // a number past any count
        {"[GameType \"20\"]\n\n1. 32-28 {a comment\nthat never ends\n", 4},       // left open
        {"[GameType \"20\"]\n\n1. 32-28 (1. 33-29 19-23\n2. 28x19 *\n", 4},         // left open
        {"[GameType \"20\"]\n\n1. 32-28 19-23)\n2. 28x19 *\n", 3},                  // never opened
        {"[GameType \"20\"]\n\n1. 32-28 19-23\n1-1! *\n", 4},                       // a result marked
    };
    for (const auto& [text, line] : cases) EXPECT_EQ(ErrorLine(text), line) << text;
    // A result glued to a move number is the result, so what is read writes back readable.
    const PdnGame glued = ReadPdn("[GameType \"20\"]\n\n1.2-0\n");
    EXPECT_TRUE(glued.moves.empty());
    EXPECT_EQ(glued.result, "2-0");
    EXPECT_EQ(ReadPdn(WritePdn(glued)).result, "2-0");
    // A well-formed game reads and replays.
    EXPECT_EQ(ErrorLine("[GameType \"20\"]\n\n1. 32-28 19-23 2. 28x19 14x23 *\n"), -1);
}
