// draughts-match RULE_ID [--engine-a SETTINGS] [--engine-b SETTINGS] [--openings FILE]
//                [--pairs N] [--threads N] [--sprt ELO0,ELO1] [--alpha A] [--beta B]
//                [--model pentanomial|trinomial] [--every N]
// draughts-match RULE_ID --make-openings COUNT [--plies N] [--seed N]
// draughts-match --serve RULE_ID [SETTINGS]
//
// Plays engine settings A and B against each other in pairs of games from the same opening,
// colours swapped, and prints the score, the Elo of A over B with its 95% interval and, with
// --sprt, the log-likelihood ratio until the test decides. Every move is checked against
// the board model's generator; an illegal one stops the match with exit status 1.
// A side given as "PROGRAM [SETTINGS]" (a path, so with a '/' and no '=') is another build of this
// program, started with --serve: it answers over its standard input and output
// (docs/engine-protocol.md). --make-openings prints COUNT balanced positions a few random
// moves from the start.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "external.h"
#include "match.h"
#include "paths/install_paths.h"
#include "cli/command_line.h"
#include "rules/asset/rules_asset.h"

namespace {

constexpr const char* kUsage =
    "Usage: draughts-match RULE_ID [--engine-a SIDE] [--engine-b SIDE] [--openings FILE]\n"
    "                      [--pairs N] [--threads N] [--sprt ELO0,ELO1] [--alpha A] [--beta B]\n"
    "                      [--model pentanomial|trinomial] [--every N]\n"
    "       draughts-match RULE_ID --make-openings COUNT [--plies N] [--seed N]\n"
    "       draughts-match --serve RULE_ID [SETTINGS]\n"
    "Plays engine settings A and B in colour-swapped pairs of games and prints the score, the\n"
    "Elo of A over B and, with --sprt, the sequential test until it decides.\n"
    "  --engine-a SIDE, --engine-b SIDE   SETTINGS, or PROGRAM [SETTINGS] for another build\n"
    "                    of draughts-match (default nodes=20000)\n"
    "  --openings FILE   a FEN a line (default: assets/openings/NxN.txt of the board)\n"
    "  --pairs N         at most N pairs (default 100)\n"
    "  --threads N       pairs played at once (default 2)\n"
    "  --sprt ELO0,ELO1  test H1 'A is ELO1 stronger' against H0 'A is ELO0 stronger'\n"
    "  --alpha A, --beta B   the test's error rates (default 0.05 each)\n"
    "  --model M         pentanomial (pairs, the default) or trinomial (games)\n"
    "  --every N         a progress line every N pairs (default 10)\n"
    "  --make-openings COUNT   print COUNT balanced positions --plies random moves from the\n"
    "                    start (default 6), from --seed (default 1)\n"
    "  --serve           answer the engine protocol on standard input and output\n"
    "  --help            this text\n"
    "  --version         the version\n"
    "SETTINGS: key=value,... with nodes, time, movetime, depth, hash, aspiration=on|off,\n"
    "          reductions=on|off, pruning=on|off, extensions=on|off, tables=on|off,\n"
    "          eval=hand|learned|default, weights=FILE, table=keep|clear (what earlier\n"
    "          searches stored)\n";

const Cli::CommandLine& Command() {
    static const Cli::CommandLine cli("draughts-match", kUsage);
    return cli;
}

int Usage(const std::string& problem) {
    return Command().Fail(problem);
}

std::string Family(const Search::Variant& v) {
    const std::string n = std::to_string(v.BoardSize());
    return n + "x" + n;
}

std::string Line(const EngineMatch::Tally& t, const EngineMatch::MatchOptions& options, double llr) {
    const EngineMatch::EloEstimate e = EngineMatch::Estimate(t, options.model);
    char text[320];
    std::snprintf(text, sizeof text,
                  "games %llu (+%llu =%llu -%llu) pairs [%llu %llu %llu %llu %llu] score %.3f "
                  "Elo %.1f [%.1f, %.1f]",
                  static_cast<unsigned long long>(t.Games()), static_cast<unsigned long long>(t.wins),
                  static_cast<unsigned long long>(t.draws), static_cast<unsigned long long>(t.losses),
                  static_cast<unsigned long long>(t.pairs[0]), static_cast<unsigned long long>(t.pairs[1]),
                  static_cast<unsigned long long>(t.pairs[2]), static_cast<unsigned long long>(t.pairs[3]),
                  static_cast<unsigned long long>(t.pairs[4]), e.score, e.elo + 0.0, e.low + 0.0, e.high + 0.0);
    std::string line = text;
    if (options.sprt) {
        std::snprintf(text, sizeof text, " LLR %.2f [%.2f, %.2f]", llr, options.bounds.Lower(),
                      options.bounds.Upper());
        line += text;
    }
    return line;
}

// Balanced starts: random moves from the start position, kept when a short search finds
// neither side ahead, each position once.
int MakeOpenings(const Search::Variant& v, int count, int plies, std::uint32_t seed) {
    std::mt19937 random(seed);
    Search::Engine engine(v, 16);
    Search::Limits limits;
    limits.maxDepth = 6;
    std::set<std::uint64_t> kept;
    Search::MoveList moves;
    std::printf("# %d positions %d random moves from the start of %s, a 6-ply search scoring "
                "them within 0.2 of a man; seed %u\n",
                count, plies, v.Rule().Id().c_str(), seed);
    for (int tries = 0; static_cast<int>(kept.size()) < count && tries < count * 200; ++tries) {
        Search::Position p = Search::StartPosition(v);
        bool ended = false;
        for (int i = 0; i < plies && !ended; ++i) {
            Search::GenerateMoves(v, p, moves);
            if (moves.empty()) ended = true;
            else p = Search::Play(v, p, moves[random() % moves.size()]);
        }
        if (ended || kept.count(p.hash) != 0) continue;
        const Search::Result r = engine.Think(p, limits);
        if (!r.hasMove || std::abs(r.last.score) > 20) continue;
        kept.insert(p.hash);
        std::printf("%s\n", Search::ToFen(v, p).c_str());
    }
    return static_cast<int>(kept.size()) == count ? 0 : 1;
}

// A side of the match: settings of this build, or another program with its settings.
struct Side {
    std::string program;
    EngineMatch::EngineSettings settings;
    std::string text;
};

Side ParseSide(const std::string& text) {
    Side side;
    side.text = text;
    std::string settings = text;
    const std::size_t space = text.find(' ');
    const std::string first = text.substr(0, space);
    // Settings hold no space and the program's path no '=' (a weights file has a '/' too).
    if (first.find('/') != std::string::npos && first.find('=') == std::string::npos) {
        side.program = first;
        settings = space == std::string::npos ? "" : text.substr(space + 1);
        if (settings.empty()) settings = "nodes=20000";
    }
    side.settings = EngineMatch::ParseSettings(settings);
    if (!side.program.empty()) side.text = side.program + " " + settings;
    return side;
}

std::function<std::unique_ptr<EngineMatch::Player>()> Maker(const Search::Variant& variant, const Side& side) {
    if (side.program.empty()) {
        return [&variant, side] { return std::make_unique<EngineMatch::EnginePlayer>(variant, side.settings); };
    }
    const std::string settings = side.text.substr(side.program.size() + 1);
    return [&variant, side, settings] {
        return std::make_unique<EngineMatch::ExternalPlayer>(variant, side.program, settings);
    };
}

int Serve(const std::vector<std::string>& args) {
    if (args.size() < 2 || args.size() > 3) return Usage("--serve takes RULE_ID [SETTINGS]");
    const Rule* rule = Rules::Default().Find(args[1]);
    if (rule == nullptr) return Usage("unknown rule id '" + args[1] + "'");
    EngineMatch::EngineSettings settings;
    try {
        settings = EngineMatch::ParseSettings(args.size() == 3 ? args[2] : "nodes=20000");
    } catch (const std::invalid_argument& e) {
        return Usage(e.what());
    }
    const Search::Variant variant(*rule);
    return EngineMatch::Serve(variant, settings, stdin, stdout);
}

// What the command line asks for.
struct Arguments {
    std::string ruleId, openingsPath, textA = "nodes=20000", textB = "nodes=20000";
    EngineMatch::MatchOptions options;
    int every = 10, makeOpenings = 0, plies = 0;
    std::uint32_t seed = 1;
};

// One option and its value into the arguments; an exit code when the value is refused.
std::optional<int> ReadOption(const std::string& arg, const std::string& value, Arguments& in) {
    EngineMatch::MatchOptions& options = in.options;
    if (arg == "--engine-a") {
        in.textA = value;
    } else if (arg == "--engine-b") {
        in.textB = value;
    } else if (arg == "--openings") {
        in.openingsPath = value;
    } else if (arg == "--pairs") {
        if (!Cli::ParseNumber(value, options.pairs) || options.pairs < 1) return Usage("--pairs: expected a positive number");
    } else if (arg == "--threads") {
        if (!Cli::ParseNumber(value, options.threads) || options.threads < 1 || options.threads > 64)
            return Usage("--threads: expected a number from 1 to 64");
    } else if (arg == "--every") {
        if (!Cli::ParseNumber(value, in.every) || in.every < 1) return Usage("--every: expected a positive number");
    } else if (arg == "--sprt") {
        const std::size_t comma = value.find(',');
        try {
            if (comma == std::string::npos) throw 0;
            options.elo0 = std::stod(value.substr(0, comma));
            options.elo1 = std::stod(value.substr(comma + 1));
            if (!(options.elo1 > options.elo0)) throw 0;
        } catch (...) {
            return Usage("--sprt: expected ELO0,ELO1 with ELO0 below ELO1");
        }
        options.sprt = true;
    } else if (arg == "--alpha" || arg == "--beta") {
        double& target = arg == "--alpha" ? options.bounds.alpha : options.bounds.beta;
        try {
            target = std::stod(value);
            if (!(target > 0 && target < 0.5)) throw 0;
        } catch (...) {
            return Usage(arg + ": expected a probability between 0 and 0.5");
        }
    } else if (arg == "--model") {
        if (value == "pentanomial") options.model = EngineMatch::Model::Pentanomial;
        else if (value == "trinomial") options.model = EngineMatch::Model::Trinomial;
        else return Usage("--model: expected pentanomial or trinomial");
    } else if (arg == "--make-openings") {
        if (!Cli::ParseNumber(value, in.makeOpenings) || in.makeOpenings < 1) return Usage("--make-openings: expected a count");
    } else if (arg == "--plies") {
        if (!Cli::ParseNumber(value, in.plies) || in.plies < 0 || in.plies > 40) return Usage("--plies: expected 0 to 40");
    } else if (arg == "--seed") {
        if (!Cli::ParseNumber(value, in.seed)) return Usage("--seed: expected a number");
    }
    return std::nullopt;
}

// The whole command line into the arguments; an exit code when the program ends here.
std::optional<int> ReadArguments(const std::vector<std::string>& args, Arguments& in) {
    static const std::set<std::string> kValued = {"--engine-a", "--engine-b", "--openings", "--pairs",
                                                  "--threads", "--every", "--sprt", "--alpha",
                                                  "--beta", "--model", "--make-openings", "--plies",
                                                  "--seed"};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (const std::optional<int> done = Command().Standard(arg)) return *done;
        if (arg.rfind('-', 0) != 0) {
            if (!in.ruleId.empty()) return Usage("expected one rule id");
            in.ruleId = arg;
            continue;
        }
        if (kValued.count(arg) == 0) return Command().UnknownOption(arg);
        if (i + 1 >= args.size()) return Usage(arg + " needs a value");
        if (const std::optional<int> refused = ReadOption(arg, args[++i], in)) return refused;
    }
    if (in.ruleId.empty()) return Usage("expected a rule id");
    return std::nullopt;
}

void PrintHeader(const Arguments& in, const Side& a, const Side& b) {
    const EngineMatch::MatchOptions& options = in.options;
    std::printf("match %s: A '%s' against B '%s', %zu openings from %s, up to %d pairs, %d threads",
                in.ruleId.c_str(), a.text.c_str(), b.text.c_str(), options.openings.size(),
                in.openingsPath.c_str(), options.pairs, options.threads);
    if (options.sprt) {
        std::printf(", SPRT elo0 %g elo1 %g alpha %g beta %g (%s)", options.elo0, options.elo1,
                    options.bounds.alpha, options.bounds.beta,
                    options.model == EngineMatch::Model::Pentanomial ? "pentanomial" : "trinomial");
    }
    std::printf("\n");
    if (static_cast<std::size_t>(options.pairs) > options.openings.size()) {
        std::printf("note: more pairs than openings; settings bound by nodes or depth replay the same games\n");
    }
    std::fflush(stdout);
}

// The closing lines; the exit code (1 when a game had a problem).
int PrintSummary(const EngineMatch::MatchOptions& options, const EngineMatch::MatchResult& result) {
    std::printf("final %s\n", Line(result.tally, options, result.llr).c_str());
    std::printf("endings:");
    for (int e = 0; e < static_cast<int>(result.endings.size()); ++e) {
        std::printf(" %s %d", EngineMatch::EndingText(static_cast<EngineMatch::Ending>(e)).c_str(),
                    result.endings[static_cast<std::size_t>(e)]);
    }
    auto average = [&](int player) {
        return result.moves[player] == 0 ? 0.0 : result.thinking[player] / static_cast<double>(result.moves[player]);
    };
    std::printf("\nseconds a move: A %.4f (longest %.3f), B %.4f (longest %.3f)\n", average(0),
                result.longestMove[0], average(1), result.longestMove[1]);
    if (options.sprt) std::printf("result %s\n", EngineMatch::VerdictText(result.verdict).c_str());
    for (const std::string& problem : result.problems) std::fprintf(stderr, "draughts-match: %s\n", problem.c_str());
    return result.problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--serve") return Serve(args);
    Arguments in;
    if (const std::optional<int> done = ReadArguments(args, in)) return *done;
    EngineMatch::MatchOptions& options = in.options;

    try {
        const Rule* rule = Rules::Default().Find(in.ruleId);
        if (rule == nullptr) return Usage("unknown rule id '" + in.ruleId + "'");
        const Search::Variant variant(*rule);
        if (in.makeOpenings > 0) return MakeOpenings(variant, in.makeOpenings, in.plies > 0 ? in.plies : 6, in.seed);

        if (in.openingsPath.empty()) {
            in.openingsPath = (Paths::AssetsDirectory() / "openings" / (Family(variant) + ".txt")).string();
        }
        options.openings = EngineMatch::ReadOpenings(variant, in.openingsPath);
        Side a, b;
        try {
            a = ParseSide(in.textA);
            b = ParseSide(in.textB);
        } catch (const std::invalid_argument& e) {
            return Usage(e.what());
        }
        options.makeA = Maker(variant, a);
        options.makeB = Maker(variant, b);
        PrintHeader(in, a, b);
        const EngineMatch::MatchResult result =
            EngineMatch::RunMatch(variant, options, [&](const EngineMatch::PairReport& pair) {
                if (pair.tally.Pairs() % static_cast<std::uint64_t>(in.every) != 0) return;
                std::printf("%s\n", Line(pair.tally, options, pair.llr).c_str());
                std::fflush(stdout);
            });
        return PrintSummary(options, result);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "draughts-match: %s\n", e.what());
        return 1;
    }
}
