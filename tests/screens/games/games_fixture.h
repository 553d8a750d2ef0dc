#pragma once
// A games folder of its own for each test, with PDN texts written into it as the match
// writes them, and a short International game that replays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "play/game_archive.h"
#include "rules/pdn.h"

namespace GamesTests {

// Nine moves a side of a classic opening, legal in International draughts.
inline const char* const kMoves[] = {"32-28", "19-23", "28x19", "14x23", "37-32", "10-14",
                                     "41-37", "5-10",  "46-41", "20-24", "31-26", "15-20",
                                     "36-31", "17-21", "26x17", "12x21", "34-30", "11-17"};

// Every piece of a board model by square, "3,4:b" (a Black man) or "3,4:W" (a White king).
inline std::string Layout(const BoardData& board) {
    std::string text;
    for (const BoxData& box : board.BoxEnumerable()) {
        if (!box.Unit) continue;
        const bool black = box.Unit->UnitType == ::UnitType::Black;
        text += std::to_string(box.Coordinate.x) + "," + std::to_string(box.Coordinate.y) + ":";
        text += box.Unit->Crowned ? (black ? 'B' : 'W') : (black ? 'b' : 'w');
        text += ' ';
    }
    return text;
}

inline PdnGame SampleGame(const std::string& white = "Anna", const std::string& black = "AI",
                          const std::string& result = "2-0") {
    PdnGame game;
    game.SetTag("Event", "Draughts, against the computer");
    game.SetTag("Date", "2027.01.02");
    game.SetTag("White", white);
    game.SetTag("Black", black);
    game.SetTag("Result", result);
    game.SetTag("GameType", "20");
    game.moves.assign(std::begin(kMoves), std::end(kMoves));
    game.result = result;
    return game;
}

class GamesFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("draughts-games-screen-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        Game::SetGamesFolder(folder);
    }
    void TearDown() override {
        Game::SetGamesFolder({});
        std::filesystem::remove_all(folder);
    }
    // Writes text as a file of the folder (outside the archive's numbering when named).
    std::filesystem::path Write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(folder);
        const std::filesystem::path path = folder / name;
        std::ofstream(path) << text;
        return path;
    }
    std::filesystem::path folder;
};

}  // namespace GamesTests
