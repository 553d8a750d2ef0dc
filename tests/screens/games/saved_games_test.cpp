// The Games screen's logic without the screen: list entries from the player's side, a
// damaged file keeping its place, the replay's steps and its set start, and files that do not
// read refused with their line.
#include "screens/games/saved_games.h"
#include "games_fixture.h"
#include "rules/rules.h"

namespace GamesTests {
namespace {

using namespace Games;

TEST(SavedGameEntryTest, TheOpponentAndTheResultAreTheLocalPlayers) {
    struct Case {
        const char* gameType;
        const char* white;
        const char* black;
        const char* result;
        const char* me;
        const char* opponent;
        const char* shown;
    };
    const Case cases[] = {
        {"20", "Anna", "AI", "2-0", "Anna", "AI", "Won"},
        {"20", "Anna", "AI", "0-2", "Anna", "AI", "Lost"},
        {"20", "Bob", "Anna", "2-0", "Anna", "Bob", "Lost"},
        {"20", "Anna", "AI", "1-1", "Anna", "AI", "Draw"},
        {"20", "Anna", "AI", "*", "Anna", "AI", "Unfinished"},
        // American: the first mover is Black in PDN, and "2-0" is the first mover's win.
        {"21", "AI", "Anna", "2-0", "Anna", "AI", "Won"},
        {"21", "AI", "Anna", "0-2", "Anna", "AI", "Lost"},
        // Neither name is the player's (another account's game, an import).
        {"20", "Kees", "Piet", "0-2", "Anna", "Kees \u2013 Piet", "Black won"},
        {"21", "Kees", "Piet", "0-2", "", "Kees \u2013 Piet", "White won"},
    };
    for (const Case& c : cases) {
        PdnGame game = SampleGame(c.white, c.black, c.result);
        game.SetTag("GameType", c.gameType);
        const SavedGameEntry entry = EntryOf(game, "g.pdn", ::Rules::Default(), c.me);
        EXPECT_EQ(entry.opponent, c.opponent) << c.gameType << " " << c.result << " " << c.me;
        EXPECT_EQ(entry.result, c.shown) << c.gameType << " " << c.result << " " << c.me;
        EXPECT_EQ(entry.mine, std::string(c.opponent).find(' ') == std::string::npos);
        EXPECT_EQ(entry.date, "2027.01.02");
        EXPECT_EQ(entry.variant, std::string(c.gameType) == "20" ? "International" : "American");
        EXPECT_TRUE(entry.error.empty());
    }
}

TEST_F(GamesFolderTest, ADamagedFileKeepsItsPlaceAndHidesNoOtherGame) {
    ASSERT_TRUE(Game::SaveFinishedGame(SampleGame("Anna", "AI", "2-0")));
    Write("game-00000002.pdn", "[Event \"x\"]\n[Date 2027.01.02]\n\n1. 32-28 *\n");
    PdnGame unknown = SampleGame("Anna", "AI", "0-2");
    unknown.SetTag("GameType", "99");
    Write("game-00000003.pdn", WritePdn(unknown));
    const auto entries = ListSavedGames(Game::SavedGames(), ::Rules::Default(), "Anna");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].file.filename(), "game-00000003.pdn");
    EXPECT_EQ(entries[0].variant, "GameType 99");  // listed, though it will not replay
    EXPECT_EQ(entries[0].result, "Lost");
    EXPECT_EQ(entries[1].file.filename(), "game-00000002.pdn");
    EXPECT_NE(entries[1].error.find("game-00000002.pdn: line 2"), std::string::npos)
        << entries[1].error;
    EXPECT_TRUE(entries[2].error.empty());
    EXPECT_EQ(entries[2].result, "Won");
}

TEST(GameReplayTest, StepsStopAtBothEndsAndTheBoardFollowsTheMoves) {
    const PdnGame game = SampleGame();
    GameReplay replay(game, ::Rules::Default());
    const auto positions = ReplayPdn(*::Rules::Default().Find("international"), game);
    ASSERT_EQ(replay.PositionCount(), game.moves.size() + 1);
    EXPECT_EQ(replay.Index(), 0u);
    EXPECT_FALSE(replay.Step(-1));
    EXPECT_TRUE(replay.MovesSoFar().empty());
    ASSERT_TRUE(replay.Step(3));
    EXPECT_EQ(replay.MovesSoFar(), (std::vector<std::string>{"32-28", "19-23", "28x19"}));
    EXPECT_EQ(Layout(replay.Current().board), Layout(positions[3].board));
    EXPECT_EQ(replay.Current().toMove, ::UnitType::White);
    ASSERT_TRUE(replay.Step(-1));
    EXPECT_EQ(Layout(replay.Current().board), Layout(positions[2].board));
    ASSERT_TRUE(replay.Step(100));
    EXPECT_EQ(replay.Index(), game.moves.size());
    EXPECT_FALSE(replay.Step(1));
    replay.First();
    EXPECT_EQ(Layout(replay.Current().board), Layout(positions[0].board));
    EXPECT_EQ(ReadPdn(replay.Text()), game);
}

TEST(GameReplayTest, AGameFromASetPositionReplaysFromItsFenTag) {
    PdnGame game;
    game.SetTag("GameType", "20");
    game.SetTag("FEN", "B:W8,40:B13,46");
    game.moves = {"13x2", "40-45"};
    GameReplay replay(game, ::Rules::Default());
    ASSERT_TRUE(replay.Step(1));
    int kings = 0, pieces = 0;
    for (const BoxData& box : replay.Current().board.BoxEnumerable())
        if (box.Unit) {
            ++pieces;
            kings += box.Unit->Crowned ? 1 : 0;
        }
    EXPECT_EQ(pieces, 3);
    EXPECT_EQ(kings, 1);
    game.SetTag("FEN", "B:W8,40:B13,99");
    EXPECT_THROW(GameReplay(game, ::Rules::Default()), PdnError);
}

TEST_F(GamesFolderTest, FilesThatDoNotReadAreRefusedWithTheirLine) {
    PdnGame illegal = SampleGame();
    illegal.moves[5] = "10-15";  // 15 is Black's own man
    const int illegalLine = ReadPdn(WritePdn(illegal)).moveLines.at(5);
    struct Case {
        const char* name;
        std::string text;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {"tag.pdn", "[Event \"x\"]\n[GameType \"20\"]\n[Date 2027]\n\n1. 32-28 *\n", 3, "line 3"},
        {"move.pdn", "[GameType \"20\"]\n\n1. 32-28 19-23\n2. 28-19? *\n", 4, "line 4"},
        {"illegal.pdn", WritePdn(illegal), illegalLine, "10-15 is not legal"},
        {"variant.pdn", "[GameType \"7\"]\n\n1. 32-28 *\n", 1, "line 1"},
    };
    for (const Case& c : cases) {
        const auto path = Write(c.name, c.text);
        try {
            (void)LoadGameFile(path, ::Rules::Default());
            ADD_FAILURE() << c.name << " was read";
        } catch (const GameFileError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind(path.string() + ": line ", 0), 0u) << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
            EXPECT_EQ(e.Line(), c.line) << message;
        }
    }
    try {
        (void)LoadGameFile(folder / "none.pdn", ::Rules::Default());
        ADD_FAILURE() << "a missing file was read";
    } catch (const GameFileError& e) {
        EXPECT_EQ(e.Line(), 0);
        EXPECT_NE(std::string(e.what()).find("none.pdn"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace GamesTests
