#include "screens/games/saved_games.h"

#include <algorithm>

#include "platform/services/atomic_file.h"
#include "rules/rules.h"
#include "search/board_conversion.h"
#include "search/position.h"
#include "search/variant.h"

namespace Games {
namespace {

std::string VariantName(const PdnGame& game, const Rules& rules) {
    try {
        return PdnVariant(game, rules).Name();
    } catch (const PdnError&) {
        const std::string type = game.Tag("GameType");
        return type.empty() ? "Unknown variant" : "GameType " + type;
    }
}

// The first mover's PDN colour: White but in the 8x8 game type of American and English.
bool FirstMoverIsWhite(const PdnGame& game) {
    return game.Tag("GameType") != "21";
}

PdnPosition StartOf(const PdnGame& game, const ::Rule& rule) {
    const std::string fen = game.Tag("FEN");
    if (fen.empty()) return ReplayPdn(rule, PdnGame{}).front();
    try {
        const Search::Variant variant(rule);
        const Search::Position start = Search::FromFen(variant, fen);
        return {Search::ToBoard(variant, start), Search::ToUnitType(start.toMove)};
    } catch (const std::exception& e) {
        throw PdnError(1, std::string("the FEN tag does not read: ") + e.what());
    }
}

}  // namespace

SavedGameEntry EntryOf(const PdnGame& game, const std::filesystem::path& file, const Rules& rules,
                       const std::string& me) {
    SavedGameEntry entry;
    entry.file = file;
    entry.date = game.Tag("Date");
    entry.variant = VariantName(game, rules);
    const std::string white = game.Tag("White"), black = game.Tag("Black");
    const bool meWhite = !me.empty() && white == me && black != me;
    const bool meBlack = !me.empty() && black == me && white != me;
    entry.opponent = meWhite ? black : meBlack ? white : white + " \u2013 " + black;
    entry.mine = meWhite || meBlack;
    // "2-0": the first mover won, "0-2" the other, "1-1" a draw (draughts PDN's scores).
    const std::string& result = game.result;
    const bool whiteWon = result == (FirstMoverIsWhite(game) ? "2-0" : "0-2");
    const bool blackWon = result == (FirstMoverIsWhite(game) ? "0-2" : "2-0");
    if (result == "1-1")
        entry.result = "Draw";
    else if (!whiteWon && !blackWon)
        entry.result = "Unfinished";
    else if (meWhite || meBlack)
        entry.result = (whiteWon == meWhite) ? "Won" : "Lost";
    else
        entry.result = whiteWon ? "White won" : "Black won";
    return entry;
}

std::vector<SavedGameEntry> ListSavedGames(const std::vector<std::filesystem::path>& files,
                                           const Rules& rules, const std::string& me) {
    std::vector<SavedGameEntry> entries;
    for (const std::filesystem::path& file : files) {
        const Platform::FileContents contents = Platform::ReadDataFile(file);
        if (!contents.bytes) {
            SavedGameEntry damaged;
            damaged.file = file;
            damaged.error = contents.error;
            entries.push_back(std::move(damaged));
            continue;
        }
        try {
            entries.push_back(EntryOf(ReadPdn(*contents.bytes), file, rules, me));
        } catch (const PdnError& e) {
            SavedGameEntry damaged;
            damaged.file = file;
            damaged.error = file.filename().string() + ": " + e.what();
            entries.push_back(std::move(damaged));
        }
    }
    return entries;
}

GameReplay::GameReplay(PdnGame game, const Rules& rules)
    : _game(std::move(game)), _rule(PdnVariant(_game, rules)) {
    _positions = ReplayPdn(_rule, _game, StartOf(_game, _rule));
}

std::vector<std::string> GameReplay::MovesSoFar() const {
    return {_game.moves.begin(), _game.moves.begin() + std::ptrdiff_t(_index)};
}

bool GameReplay::Step(int moves) {
    const std::ptrdiff_t target = std::clamp<std::ptrdiff_t>(std::ptrdiff_t(_index) + moves, 0,
                                                             std::ptrdiff_t(_positions.size()) - 1);
    if (std::size_t(target) == _index) return false;
    _index = std::size_t(target);
    return true;
}

GameReplay LoadGameText(const std::string& text, const std::string& source, const Rules& rules) {
    try {
        return GameReplay(ReadPdn(text), rules);
    } catch (const PdnError& e) {
        throw GameFileError(source + ": " + e.what(), e.Line());
    }
}

GameReplay LoadGameFile(const std::filesystem::path& file, const Rules& rules) {
    const Platform::FileContents contents = Platform::ReadDataFile(file);
    if (!contents.bytes)
        throw GameFileError(
            contents.error.empty() ? file.string() + ": cannot be read" : contents.error, 0);
    return LoadGameText(*contents.bytes, file.string(), rules);
}

}  // namespace Games
