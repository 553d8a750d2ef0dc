#include "rules/pdn.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <sstream>

#include "rules/corner_move_calculator.h"
#include "rules/rules.h"
#include "rules/start_position.h"

namespace {

// The PDN 3.0 game type numbers; American and English checkers share 21.
struct GameType {
    const char* ruleId;
    const char* number;
};
constexpr GameType GAME_TYPES[] = {
    {"international", "20"}, {"american", "21"}, {"english", "21"},    {"italian", "22"},
    {"brazilian", "26"},     {"canadian", "27"}, {"portuguese", "28"}, {"czech", "29"},
};

std::string Escaped(const std::string& value) {
    std::string out;
    for (const char c : value) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c == '\n' || c == '\r' ? ' ' : c);
    }
    return out;
}

bool IsResult(std::string_view token) {
    return token == "2-0" || token == "0-2" || token == "1-1" || token == "0-0" || token == "1-0" ||
           token == "0-1" || token == "1/2-1/2" || token == "*";
}

// A move token: square names (numbers or chess coordinates) joined by '-', 'x' or ':'.
bool IsMove(std::string_view token) {
    if (token.empty()) return false;
    bool inSquare = false, sawJoin = false;
    for (std::size_t i = 0; i < token.size(); ++i) {
        const char c = token[i];
        if (std::isalnum(static_cast<unsigned char>(c))) {
            // 'x' joins two squares when it stands between digits.
            if (c == 'x' && inSquare && i + 1 < token.size() &&
                std::isalnum(static_cast<unsigned char>(token[i + 1])) &&
                std::isdigit(static_cast<unsigned char>(token[i - 1]))) {
                sawJoin = true;
                inSquare = false;
                continue;
            }
            inSquare = true;
        } else if (c == '-' || c == ':') {
            if (!inSquare) return false;
            sawJoin = true;
            inSquare = false;
        } else {
            return false;
        }
    }
    return sawJoin && inSquare;
}

}  // namespace

std::string PdnGame::Tag(std::string_view name) const {
    for (const auto& [key, value] : tags)
        if (key == name) return value;
    return "";
}

void PdnGame::SetTag(const std::string& name, const std::string& value) {
    for (auto& [key, old] : tags)
        if (key == name) {
            old = value;
            return;
        }
    tags.emplace_back(name, value);
}

std::string PdnGameType(const Rule& rule) {
    for (const GameType& type : GAME_TYPES)
        if (rule.Id() == type.ruleId) return type.number;
    return "";
}

std::string PdnResult(bool firstMoverWon, bool draw) {
    return draw ? "1-1" : firstMoverWon ? "2-0" : "0-2";
}

std::string WritePdn(const PdnGame& game) {
    std::ostringstream out;
    for (const auto& [name, value] : game.tags)
        out << '[' << name << " \"" << Escaped(value) << "\"]\n";
    out << '\n';
    std::string line;
    auto add = [&](const std::string& token) {
        if (!line.empty() && line.size() + 1 + token.size() > 79) {
            out << line << '\n';
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += token;
    };
    for (std::size_t i = 0; i < game.moves.size(); ++i) {
        if (i % 2 == 0) add(std::to_string(i / 2 + 1) + ".");
        add(game.moves[i]);
    }
    add(game.result);
    out << line << '\n';
    return out.str();
}

namespace {

// A tag line [Name "value"], added to the game.
void ReadTag(const std::string& row, std::size_t start, int line, PdnGame& game) {
    const std::size_t space = row.find(' ', start);
    const std::size_t open = row.find('"', start);
    const std::size_t close = row.rfind('"');
    if (space == std::string::npos || open == std::string::npos || close <= open ||
        row.find(']', close) == std::string::npos || space > open)
        throw PdnError(line, "expected a tag [Name \"value\"]");
    const std::string name = row.substr(start + 1, space - start - 1);
    if (name.empty()) throw PdnError(line, "a tag without a name");
    std::string value;
    for (std::size_t i = open + 1; i < close; ++i) {
        if (row[i] == '\\' && i + 1 < close) ++i;
        value.push_back(row[i]);
    }
    game.tags.emplace_back(name, value);
}

// The move text of one game, a token at a time across its lines. What other programs write
// beside the moves is passed over: comments in braces and variations in parentheses (both
// may run over several lines, variations may nest), numeric annotations ($3) and a move's
// strength marks (32-28!, 17x28?!).
class MoveTextReader {
public:
    explicit MoveTextReader(PdnGame& game) : _game(game) {}

    // False once the result has been read.
    bool Take(std::string token, int line) {
        while (!token.empty()) {
            if (_inComment) {
                const std::size_t close = token.find('}');
                if (close == std::string::npos) return true;
                _inComment = false;
                token.erase(0, close + 1);
            } else if (_variations > 0 || token.front() == '(' || token.front() == ')') {
                token = SkipVariation(token, line);
            } else if (token.front() == '{') {
                _inComment = true;
                token.erase(0, 1);
            } else if (token.front() == '$') {
                return true;
            } else {
                return TakeMove(token, line);
            }
        }
        return true;
    }
    // What must be closed by the end of the text.
    void Finish(int line) const {
        if (_inComment) throw PdnError(line, "a comment without its '}'");
        if (_variations > 0) throw PdnError(line, "a variation without its ')'");
    }

private:
    std::string SkipVariation(const std::string& token, int line) {
        std::size_t i = 0;
        for (; i < token.size(); ++i) {
            if (token[i] == '(') {
                ++_variations;
            } else if (token[i] == ')') {
                if (_variations == 0) throw PdnError(line, "a ')' without its '('");
                if (--_variations == 0) return token.substr(i + 1);
            } else if (token[i] == '{' && _variations > 0) {
                // A comment inside a variation may hold parentheses of its own.
                _inComment = true;
                return token.substr(i + 1);
            }
        }
        return {};
    }
    bool TakeMove(std::string token, int line);

    PdnGame& _game;
    bool _inComment = false;
    int _variations = 0;
};

bool MoveTextReader::TakeMove(std::string token, int line) {
    // "12." before the first mover's move, "12..." before the other side's, maybe with the
    // move glued on.
    const std::size_t dot = token.find('.');
    if (dot != std::string::npos && dot > 0 &&
        std::all_of(token.begin(), token.begin() + static_cast<long>(dot),
                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        // A number too long for any game is refused like a wrong one, not thrown past.
        std::size_t number = 0;
        if (std::from_chars(token.data(), token.data() + dot, number).ec != std::errc())
            throw PdnError(line, "move number " + token.substr(0, dot) + " is out of range");
        const bool secondMove = token.compare(dot, 3, "...") == 0;
        const std::size_t played = _game.moves.size();
        const std::size_t want = played / 2 + 1;
        if (number != want || (!secondMove && played % 2 == 1))
            throw PdnError(line, "move number " + std::to_string(number) + " where " +
                                     (played % 2 == 1 ? "the second move of " : "") +
                                     std::to_string(want) + " was due");
        const std::size_t rest = token.find_first_not_of('.', dot);
        if (rest == std::string::npos) return true;
        token = token.substr(rest);
    }
    // After the number, so a result glued to one ("12.2-0") reads as the result.
    if (IsResult(token)) {
        _game.result = token;
        return false;
    }
    const std::size_t marks = token.find_last_not_of("!?");
    if (marks == std::string::npos) return true;  // the marks stood apart from their move
    // A result with marks ("1-1!") is neither a result nor a move.
    if (!IsMove(token.substr(0, marks + 1)) || IsResult(token.substr(0, marks + 1)))
        throw PdnError(line, "not a move: " + token);
    token.erase(marks + 1);
    _game.moves.push_back(token);
    _game.moveLines.push_back(line);
    return true;
}

}  // namespace

PdnGame ReadPdn(std::string_view text) {
    PdnGame game;
    MoveTextReader moves(game);
    bool inMoves = false, ended = false;
    int line = 0;
    std::istringstream in{std::string(text)};
    std::string row;
    while (std::getline(in, row)) {
        ++line;
        if (!row.empty() && row.back() == '\r') row.pop_back();
        std::size_t start = row.find_first_not_of(" \t");
        // A '%' in the first column escapes its line from the game.
        if (start == std::string::npos || row.front() == '%') continue;
        if (ended) {
            // A second game begins: only the first is read.
            if (row[start] == '[') break;
            throw PdnError(line, "text after the result");
        }
        if (row[start] == '[' && !inMoves) {
            ReadTag(row, start, line, game);
            continue;
        }
        inMoves = true;
        std::istringstream tokens(row.substr(start));
        std::string token;
        while (!ended && tokens >> token) ended = !moves.Take(token, line);
        if (ended && tokens >> token) throw PdnError(line, "text after the result: " + token);
    }
    if (!ended) moves.Finish(line);
    if (game.tags.empty() && game.moves.empty()) throw PdnError(line, "no game in the text");
    return game;
}

const Rule& PdnVariant(const PdnGame& game, const Rules& rules) {
    const std::string type = game.Tag("GameType");
    const std::string number = type.substr(0, type.find(','));
    for (const GameType& known : GAME_TYPES)
        if (number == known.number)
            if (const Rule* rule = rules.Find(known.ruleId)) return *rule;
    throw PdnError(1, type.empty() ? "no GameType tag" : "unknown GameType " + type);
}

std::vector<PdnPosition> ReplayPdn(const Rule& rule, const PdnGame& game) {
    return ReplayPdn(rule, game, {StartBoard(rule), UnitType::Black});
}

std::vector<PdnPosition> ReplayPdn(const Rule& rule, const PdnGame& game, PdnPosition start) {
    std::vector<PdnPosition> positions;
    positions.push_back(std::move(start));
    CornerMoveCalculator calculator(rule);
    for (std::size_t i = 0; i < game.moves.size(); ++i) {
        PdnPosition next = positions.back();
        std::vector<MoveData> chosen;
        {
            ScopedBoard lent(calculator, next.board);
            for (const auto& perPiece : calculator.GetMoves(next.toMove))
                for (const MoveInfoData& move : perPiece) {
                    std::vector<VecInt> path = {move.Moves.front().StartBox->Coordinate};
                    bool capture = false;
                    for (const MoveData& step : move.Moves) {
                        path.push_back(step.EndBox->Coordinate);
                        capture = capture || step.IsCut();
                    }
                    if (rule.MoveText(path, capture) == game.moves[i]) chosen = move.Moves;
                }
        }
        const int line = i < game.moveLines.size() ? game.moveLines[i] : 1;
        if (chosen.empty())
            throw PdnError(line, "move " + std::to_string(i / 2 + 1) + (i % 2 ? "... " : ". ") +
                                     game.moves[i] + " is not legal here");
        next.board.ApplyModification(chosen);
        // The last square crowns a man that ends on its far row.
        UnitData* mover = chosen.back().EndBox->Unit;
        if (mover &&
            chosen.back().EndBox->Coordinate.y == PromotionRow(mover->UnitType, rule.BoardSize()))
            mover->Crowned = true;
        next.board = BoardData(next.board.BoxEnumerable(), next.board.BoardSize());
        next.toMove = UnitTypeExtensions::Other(next.toMove);
        positions.push_back(std::move(next));
    }
    return positions;
}
