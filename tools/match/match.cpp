#include "match.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "rules/corner_move_calculator.h"
#include "search/board_conversion.h"

namespace EngineMatch {

namespace {

double Number(const std::string& key, const std::string& value) {
    try {
        std::size_t used = 0;
        const double number = std::stod(value, &used);
        if (used == value.size() && number >= 0) return number;
    } catch (...) {
    }
    throw std::invalid_argument(key + ": expected a number of at least 0, not '" + value + "'");
}

// The board model's legal moves, the independent judge of every move played.
bool Legal(const Search::Variant& v, CornerMoveCalculator& reference, const Search::Position& p,
           const Search::Move& move) {
    BoardData board = Search::ToBoard(v, p);
    reference.SetBoard(board);
    for (const auto& piece : reference.GetMoves(Search::ToUnitType(p.toMove))) {
        for (const MoveInfoData& info : piece) {
            if (Search::FromMoveInfo(v, info) == move) return true;
        }
    }
    return false;
}

bool Switch(const std::string& key, const std::string& value) {
    if (value == "on") return true;
    if (value == "off") return false;
    throw std::invalid_argument(key + ": expected on or off, not '" + value + "'");
}

}  // namespace

EngineSettings ParseSettings(const std::string& text) {
    EngineSettings s;
    std::stringstream parts(text);
    std::string part;
    while (std::getline(parts, part, ',')) {
        if (part.empty()) continue;
        const std::size_t eq = part.find('=');
        if (eq == std::string::npos) throw std::invalid_argument("expected key=value, not '" + part + "'");
        const std::string key = part.substr(0, eq), value = part.substr(eq + 1);
        if (key == "nodes") {
            s.limits.maxNodes = static_cast<std::uint64_t>(Number(key, value));
        } else if (key == "time") {
            s.limits.maxSeconds = Number(key, value);
        } else if (key == "movetime") {
            s.limits.moveSeconds = Number(key, value);
        } else if (key == "depth") {
            s.limits.maxDepth = std::clamp(static_cast<int>(Number(key, value)), 1, 64);
        } else if (key == "hash") {
            s.hashBits = std::clamp(static_cast<int>(Number(key, value)), 10, 26);
        } else if (key == "aspiration") {
            s.features.aspiration = Switch(key, value);
        } else if (key == "reductions") {
            s.features.reductions = Switch(key, value);
        } else if (key == "pruning") {
            s.features.pruning = Switch(key, value);
        } else if (key == "extensions") {
            s.features.extensions = Switch(key, value);
        } else if (key == "table") {
            if (value != "keep" && value != "clear")
                throw std::invalid_argument("table=keep|clear, not '" + value + "'");
            s.features.keepTable = value == "keep";
        } else if (key == "eval") {
            if (value == "hand")
                s.features.evaluation = Search::EvaluationChoice::HandSet;
            else if (value == "learned")
                s.features.evaluation = Search::EvaluationChoice::Learned;
            else if (value == "default")
                s.features.evaluation = Search::EvaluationChoice::Default;
            else
                throw std::invalid_argument("eval: expected hand, learned or default, not '" +
                                            value + "'");
        } else if (key == "weights") {
            try {
                s.features.weights =
                    std::make_shared<const Search::LearnedWeights>(Search::ReadWeights(value));
            } catch (const std::runtime_error& e) {
                throw std::invalid_argument(std::string("weights: ") + e.what());
            }
            s.features.evaluation = Search::EvaluationChoice::Learned;
        } else if (key == "tables") {
            s.tables = Switch(key, value);
        } else {
            throw std::invalid_argument("unknown setting '" + key + "'");
        }
    }
    if (s.limits.maxNodes == 0 && s.limits.maxSeconds == 0 && s.limits.moveSeconds == 0 &&
        s.limits.maxDepth == Search::Limits{}.maxDepth) {
        throw std::invalid_argument("'" + text + "' sets no bound: give nodes, time, movetime or depth");
    }
    return s;
}

std::shared_ptr<const Endgame::Database> SharedTables(const Search::Variant& variant) {
    return Endgame::SharedDatabase(variant, [](const std::string& problem) {
        std::fprintf(stderr, "draughts-match: endgame table left out: %s\n", problem.c_str());
    });
}

EnginePlayer::EnginePlayer(const Search::Variant& variant, const EngineSettings& settings)
    : _variant(variant), _engine(variant, settings.hashBits, settings.features), _limits(settings.limits) {
    if (settings.tables) {
        _tables = SharedTables(variant);
        _engine.SetEndgame(_tables.get());
    }
}

Search::GameHistory HistoryOf(const Search::Variant& variant, const std::vector<Search::Position>& earlier,
                              const Search::Position& position) {
    Search::GameHistory game(variant);
    for (const Search::Position& p : earlier) game.Add(p);
    game.Add(position);
    return game;
}

Search::Move EnginePlayer::Choose(const Search::Position& position,
                                  const std::vector<Search::Position>& earlier) {
    const Search::Result result = _engine.Think(position, _limits, HistoryOf(_variant, earlier, position));
    if (!result.hasMove) throw std::runtime_error("the engine found no move");
    return result.best;
}

std::string EndingText(Ending ending) {
    switch (ending) {
        case Ending::NoMoves: return "no moves";
        case Ending::Repetition: return "repetition";
        case Ending::NoProgress: return "no progress";
        case Ending::EndingLimit: return "ending limit";
        case Ending::MoveLimit: return "move limit";
        case Ending::IllegalMove: return "illegal move";
    }
    return "?";
}

double PointsFor(const GameResult& game, Search::Side side) {
    if (!game.winner) return 0.5;
    return *game.winner == side ? 1 : 0;
}

namespace {

// The draw rule the game's last position ends it by, if any. The history restarts at each
// capture or man's move: what it holds is the quiet run.
std::optional<Ending> DrawnBy(const ::DrawRules& own, const Search::Position& p,
                              const Search::GameHistory& history, bool repeated, int quietPlies) {
    if (repeated) return Ending::Repetition;
    if (static_cast<int>(history.Hashes().size()) > quietPlies) return Ending::NoProgress;
    const int ending = Search::EndingOf(own, p);
    if (ending >= 0 && history.EndingPlies() >= 2 * own.endings[static_cast<std::size_t>(ending / 2)].moves)
        return Ending::EndingLimit;
    return std::nullopt;
}

}  // namespace

GameResult PlayGame(const Search::Variant& v, const Search::Position& opening, Player& black,
                    Player& white, const DrawRules& rules) {
    CornerMoveCalculator reference(v.Rule());
    const ::DrawRules& own = v.Rule().Draw();
    const int repetitions = own.repetitions > 0 ? own.repetitions : rules.repetitions;
    const int quietPlies = own.quietMoves > 0 ? 2 * own.quietMoves : rules.quietPlies;
    Search::GameHistory history(v);
    std::vector<Search::Position> earlier;  // the positions behind history's hashes
    std::map<std::uint64_t, int> seen;
    Search::Position p = opening;
    history.Add(p);
    ++seen[p.hash];
    Search::MoveList moves;
    GameResult result;
    for (;; ++result.plies) {
        Search::GenerateMoves(v, p, moves);
        if (moves.empty()) {
            result.winner = Search::Opponent(p.toMove);
            result.ending = Ending::NoMoves;
            return result;
        }
        if (result.plies >= rules.maxPlies) {
            result.ending = Ending::MoveLimit;
            return result;
        }
        Player& player = p.toMove == Search::Black ? black : white;
        const auto started = std::chrono::steady_clock::now();
        Search::Move move;
        try {
            move = player.Choose(p, earlier);
        } catch (const std::exception& e) {
            result.winner = Search::Opponent(p.toMove);
            result.ending = Ending::IllegalMove;
            result.problem = std::string(e.what()) + " in " + Search::ToFen(v, p);
            return result;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        double& longest = result.longestMove[p.toMove];
        longest = std::max(longest, seconds);
        result.thinking[p.toMove] += seconds;
        ++result.moves[p.toMove];
        if (!Legal(v, reference, p, move)) {
            result.winner = Search::Opponent(p.toMove);
            result.ending = Ending::IllegalMove;
            result.problem = "illegal move " + Search::MoveText(v, move) + " in " + Search::ToFen(v, p);
            return result;
        }
        earlier.push_back(p);
        p = Search::Play(v, p, move);
        history.Add(p);
        if (history.Hashes().size() == 1) earlier.clear();
        if (const auto ending = DrawnBy(own, p, history, ++seen[p.hash] >= repetitions, quietPlies)) {
            result.ending = *ending;
            ++result.plies;
            return result;
        }
    }
}

std::vector<Search::Position> ReadOpenings(const Search::Variant& v, const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    std::vector<Search::Position> openings;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        try {
            openings.push_back(Search::FromFen(v, line));
        } catch (const std::exception& e) {
            throw std::runtime_error(path + ":" + std::to_string(number) + ": " + e.what());
        }
    }
    if (openings.empty()) throw std::runtime_error(path + ": no positions");
    return openings;
}

MatchResult RunMatch(const Search::Variant& v, const MatchOptions& options,
                     const std::function<void(const PairReport&)>& onPair) {
    if (options.openings.empty()) throw std::invalid_argument("no openings");
    if (!options.makeA || !options.makeB) throw std::invalid_argument("no players");
    if (options.pairs < 1 || options.threads < 1) throw std::invalid_argument("fewer than one pair or thread");

    MatchResult match;
    std::mutex lock;
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    auto play = [&] {
        std::unique_ptr<Player> a = options.makeA(), b = options.makeB();
        for (;;) {
            if (stop.load()) return;
            const int index = next.fetch_add(1);
            if (index >= options.pairs) return;
            const Search::Position& opening =
                options.openings[static_cast<std::size_t>(index) % options.openings.size()];
            PairReport report;
            report.index = index;
            report.first = PlayGame(v, opening, *a, *b, options.rules);   // A is Black
            report.second = PlayGame(v, opening, *b, *a, options.rules);  // A is White
            std::lock_guard<std::mutex> guard(lock);
            match.tally.AddPair(PointsFor(report.first, Search::Black),
                                PointsFor(report.second, Search::White));
            for (const GameResult* game : {&report.first, &report.second}) {
                ++match.endings[static_cast<std::size_t>(game->ending)];
                if (!game->problem.empty()) {
                    match.problems.push_back(game->problem);
                    stop = true;
                }
            }
            match.longestMove[0] = std::max({match.longestMove[0], report.first.longestMove[Search::Black],
                                             report.second.longestMove[Search::White]});
            match.longestMove[1] = std::max({match.longestMove[1], report.first.longestMove[Search::White],
                                             report.second.longestMove[Search::Black]});
            // A was Black in the first game and White in the second.
            for (int player = 0; player < 2; ++player) {
                const Search::Side first = player == 0 ? Search::Black : Search::White;
                const Search::Side second = Search::Opponent(first);
                match.thinking[player] += report.first.thinking[first] + report.second.thinking[second];
                match.moves[player] += static_cast<std::uint64_t>(report.first.moves[first] + report.second.moves[second]);
            }
            if (options.sprt) {
                match.llr = LogLikelihoodRatio(match.tally, options.model, options.elo0, options.elo1);
                // The first decision holds; the pairs still in flight only add to the counts.
                if (match.verdict == Verdict::Continue) match.verdict = Decide(match.llr, options.bounds);
                if (match.verdict != Verdict::Continue) stop = true;
            }
            report.tally = match.tally;
            report.llr = match.llr;
            if (onPair) onPair(report);
        }
    };
    // A player that cannot be made (a program that does not start) stops the match.
    auto work = [&] {
        try {
            play();
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> guard(lock);
            match.problems.push_back(e.what());
            stop = true;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < options.threads; ++i) threads.emplace_back(work);
    for (std::thread& t : threads) t.join();
    return match;
}

}  // namespace EngineMatch
