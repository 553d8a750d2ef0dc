// draughts-analyse RULE_ID [--depth D | --time S] [--position FEN]: searches one position and
// prints every iteration (depth, score, nodes, nodes per second, principal variation) and the
// best move, in square numbers (see README). With --pdn FILE or --moves "32-28 19-23 ..." it
// goes through a game instead: one line per position, the engine's score and best move in
// the variant's notation (a blunder check).
#include <charconv>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include <fstream>
#include <sstream>

#include "cli/command_line.h"
#include "rules/asset/rules_asset.h"
#include "rules/pdn.h"
#include "search/board_conversion.h"
#include "search/engine.h"

namespace {

constexpr const char* kUsage =
    "Usage: draughts-analyse RULE_ID [--depth D | --time S] [--position FEN | --pdn FILE |\n"
    "                        --moves MOVES]\n"
    "Searches one position and prints every iteration, then the best move; or goes through a\n"
    "game and prints, for each position, the engine's score and best move.\n"
    "  --depth D        search to depth D (1 to 100)\n"
    "  --time S         search for S seconds (more than 0, at most 3600; default 1)\n"
    "  --position FEN   the position, such as B:W1,2,K3:B31,K45 (default: the start)\n"
    "  --pdn FILE       a saved game (PDN) of this variant\n"
    "  --moves MOVES    a game's moves in the variant's notation, as one argument\n"
    "  --help           this text\n"
    "  --version        the version\n";

// A search move in the variant's own notation, on the board it was found on.
std::string Notated(const Rule& rule, const Search::Variant& variant, const Search::Move& move,
                    BoardData board) {
    const MoveInfoData info = Search::ToMoveInfo(variant, move, board);
    std::vector<VecInt> path = {info.Moves.front().StartBox->Coordinate};
    bool capture = false;
    for (const MoveData& step : info.Moves) {
        path.push_back(step.EndBox->Coordinate);
        capture = capture || step.IsCut();
    }
    return rule.MoveText(path, capture);
}

// One line per position of the game: the move that led to it, the engine's score for the
// side to move and its best move.
int AnalyseGame(const Rule& rule, const PdnGame& game, const Search::Limits& limits,
                const std::string& source) {
    std::vector<PdnPosition> positions;
    try {
        if (!game.Tag("GameType").empty() && &PdnVariant(game, Rules::Default()) != &rule)
            throw PdnError(1, "the game is of type " + game.Tag("GameType") + ", not " + rule.Id());
        positions = ReplayPdn(rule, game);
    } catch (const PdnError& e) {
        std::fprintf(stderr, "draughts-analyse: %s: %s\n", source.c_str(), e.what());
        return 1;
    }
    const Search::Variant variant(rule);
    Search::Engine engine(variant);
    // The game so far goes with each position: its repetitions and the draw rules' counts.
    Search::GameHistory history(variant);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const Search::Position position =
            Search::FromBoard(variant, positions[i].board, positions[i].toMove);
        history.Add(position);
        const std::string played = i == 0 ? "start"
                                          : std::to_string((i - 1) / 2 + 1) +
                                                ((i - 1) % 2 ? "... " : ". ") + game.moves[i - 1];
        const Search::Result result = engine.Think(position, limits, history);
        if (!result.hasMove) {
            std::printf("%s: no legal move, the side to move has lost\n", played.c_str());
            continue;
        }
        std::printf("%s: score %d best %s\n", played.c_str(), result.last.score,
                    Notated(rule, variant, result.best, positions[i].board).c_str());
        std::fflush(stdout);
    }
    return 0;
}

struct Options {
    std::string ruleId;
    std::string fen;  // empty: the start position
    std::string pdnFile;
    std::string movesText;
    bool movesGiven = false;
    int depth = 0;
    double seconds = 0;
};

// The command line; an exit code when the run ends there (a bad line, --help).
std::optional<int> ParseArguments(const Cli::CommandLine& cli, int argc, char** argv,
                                  Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (const std::optional<int> done = cli.Standard(arg)) return *done;
        if (arg == "--depth") {
            if (!hasValue) return cli.Fail("--depth takes a number");
            const std::string_view text = argv[++i];
            int& depth = options.depth;
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), depth);
            if (error != std::errc() || end != text.data() + text.size() || depth < 1 ||
                depth > 100) {
                return cli.Fail("--depth takes a whole number from 1 to 100");
            }
        } else if (arg == "--time") {
            if (!hasValue) return cli.Fail("--time takes seconds");
            try {
                std::size_t used = 0;
                options.seconds = std::stod(argv[++i], &used);
                if (used != std::string_view(argv[i]).size() || !(options.seconds > 0) ||
                    options.seconds > 3600)
                    throw 0;
            } catch (...) {
                return cli.Fail("--time takes seconds, more than 0 and at most 3600");
            }
        } else if (arg == "--position") {
            if (!hasValue) return cli.Fail("--position takes a FEN");
            options.fen = argv[++i];
        } else if (arg == "--pdn") {
            if (!hasValue) return cli.Fail("--pdn takes a file");
            options.pdnFile = argv[++i];
        } else if (arg == "--moves") {
            if (!hasValue) return cli.Fail("--moves takes the moves, as one argument");
            options.movesText = argv[++i];
            options.movesGiven = true;
        } else if (arg.starts_with("-")) {
            return cli.UnknownOption(arg);
        } else if (options.ruleId.empty()) {
            options.ruleId = arg;
        } else {
            return cli.Fail("expected one rule id");
        }
    }
    if (options.ruleId.empty()) return cli.Fail("expected a rule id");
    if (options.depth > 0 && options.seconds > 0)
        return cli.Fail("give --depth or --time, not both");
    if (options.depth == 0 && options.seconds == 0) options.seconds = 1;
    if (int(!options.fen.empty()) + int(!options.pdnFile.empty()) + int(options.movesGiven) > 1)
        return cli.Fail("give one of --position, --pdn and --moves");
    return std::nullopt;
}

void PrintIteration(const Search::Variant& variant, const Search::Iteration& it) {
    std::string pv;
    for (const Search::Move& m : it.pv) {
        pv += ' ';
        pv += Search::MoveText(variant, m);
    }
    const double nps = it.seconds > 0 ? static_cast<double>(it.nodes) / it.seconds : 0;
    std::printf("depth %d score %d nodes %llu nps %.0f time %.3f pv%s\n", it.depth, it.score,
                static_cast<unsigned long long>(it.nodes), nps, it.seconds, pv.c_str());
    std::fflush(stdout);
}

// The game of --pdn or --moves, read and gone through.
int AnalyseGivenGame(const Rule& rule, const Options& options) {
    std::string text = options.movesText;
    if (!options.pdnFile.empty()) {
        std::ifstream in(options.pdnFile, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "draughts-analyse: %s: cannot open the file\n",
                         options.pdnFile.c_str());
            return 1;
        }
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    const std::string source = options.pdnFile.empty() ? "--moves" : options.pdnFile;
    PdnGame game;
    try {
        game = ReadPdn(text);
    } catch (const PdnError& e) {
        std::fprintf(stderr, "draughts-analyse: %s: %s\n", source.c_str(), e.what());
        return 1;
    }
    Search::Limits limits;
    if (options.depth > 0) limits.maxDepth = options.depth;
    limits.maxSeconds = options.depth > 0 ? 0 : options.seconds;
    return AnalyseGame(rule, game, limits, source);
}

// Searches the position, printing every iteration, then the best move.
void Analyse(const Rule& rule, const Options& options) {
    const Search::Variant variant(rule);
    const Search::Position position = options.fen.empty() ? Search::StartPosition(variant)
                                                          : Search::FromFen(variant, options.fen);
    std::printf("position %s\n", Search::ToFen(variant, position).c_str());
    Search::Engine engine(variant);
    Search::Limits limits;
    if (options.depth > 0) limits.maxDepth = options.depth;
    limits.maxSeconds = options.seconds;
    const Search::Result result =
        engine.Think(position, limits, std::vector<std::uint64_t>{},
                     [&variant](const Search::Iteration& it) { PrintIteration(variant, it); });
    if (!result.hasMove) {
        std::printf("no legal move: the side to move has lost\n");
        return;
    }
    std::printf("bestmove %s score %d\n", Search::MoveText(variant, result.best).c_str(),
                result.last.score);
}

}  // namespace

int main(int argc, char** argv) {
    const Cli::CommandLine cli("draughts-analyse", kUsage);
    Options options;
    if (std::optional<int> done = ParseArguments(cli, argc, argv, options)) return *done;
    try {
        const Rule* rule = Rules::Default().Find(options.ruleId);
        if (rule == nullptr) {
            std::string known;
            for (const Rule& r : Rules::Default()) known += (known.empty() ? "" : ", ") + r.Id();
            std::fprintf(stderr, "draughts-analyse: unknown rule id '%s'; known ids: %s\n",
                         options.ruleId.c_str(), known.c_str());
            return 1;
        }
        if (!options.pdnFile.empty() || options.movesGiven) return AnalyseGivenGame(*rule, options);
        Analyse(*rule, options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "draughts-analyse: %s\n", e.what());
        return 1;
    }
    return 0;
}
