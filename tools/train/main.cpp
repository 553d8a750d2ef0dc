// draughts-train RULE_ID --out FILE [--games N] [--nodes N] [--per-game N] [--threads N]
//                [--seed N] [--seconds S] [--save-positions FILE] [--positions FILE]
//                [--epochs N] [--k K] [--eval hand|learned] [--weights FILE]
//                [--label-nodes N] [--blend B]
//
// Fits the learned evaluation of RULE_ID's board size: plays the engine against itself,
// keeps quiet positions labelled by each game's result, fits the weights and writes the
// weights file (assets/eval/NxN.weights is what the engine reads).
#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "match.h"
#include "paths/install_paths.h"
#include "rules/asset/rules_asset.h"
#include "trainer.h"

namespace {

constexpr const char* kUsage =
    "Usage: draughts-train RULE_ID --out FILE [--games N] [--nodes N] [--per-game N]\n"
    "                      [--threads N] [--seed N] [--seconds S] [--save-positions FILE]\n"
    "                      [--positions FILE] [--epochs N] [--k K] [--eval hand|learned]\n"
    "                      [--weights FILE] [--label-nodes N] [--blend B]\n"
    "Plays the engine against itself, keeps quiet positions labelled by the games' results and\n"
    "fits the learned evaluation's weights for the rule's board size.\n"
    "  --out FILE        the weights file to write\n"
    "  --games N         games to play (default 1000)\n"
    "  --nodes N         the engine's nodes a move (default 2000)\n"
    "  --per-game N      quiet positions kept from each game (default 8)\n"
    "  --threads N       games played at once (default 1)\n"
    "  --seed N          the games' seed (default 1)\n"
    "  --seconds S       start no game after S seconds (default: no limit)\n"
    "  --eval hand|learned     the evaluation the games are played with (default hand)\n"
    "  --weights FILE    play the games with the learned evaluation of these weights\n"
    "  --label-nodes N   score each kept position with a search of N nodes too\n"
    "  --save-positions FILE   write the positions and results (a FEN and 0, 0.5 or 1 a line,\n"
    "                    then the search score, for Black, where there is one)\n"
    "  --positions FILE  fit to these instead of playing games\n"
    "  --epochs N        passes over the positions (default 20)\n"
    "  --k K             the logistic scale in hundredths of a man (default: fitted)\n"
    "  --blend B         the search score's share of the label, 0 to 1 (default 0)\n"
    "  --help            this text\n"
    "  --version         the version\n";

// Built on the first call and shared after that, so help, version and errors go through one
// object.
const Cli::CommandLine& Command() {
    static const Cli::CommandLine cli("draughts-train", kUsage);
    return cli;
}

// A board size of 10 gives "10x10", which names both the openings file and the weights in the last
// message.
std::string Family(const Search::Variant& v) {
    const std::string n = std::to_string(v.BoardSize());
    return n + "x" + n;
}

// An empty string means the option was not given; main insists on rule and out. The numbers keep
// the defaults of the two option structs unless ReadOption overwrites them.
struct Options {
    std::string rule, out, save, positions, weights;
    Training::GenerateOptions generate;
    Training::FitOptions fit;
};

// The problem with one option's value, or empty.
std::string ReadOption(Options& o, const std::string& arg, const std::string& value) {
    // The target's own type decides how the text is parsed, so one helper serves both the int and
    // the 64-bit options. The comparison with 0 is reached only after a successful parse.
    auto positive = [&](auto& target) {
        return Cli::ParseNumber(value, target) && target > 0 ? "" : arg + ": expected a positive number";
    };
    if (arg == "--out")
        o.out = value;
    else if (arg == "--save-positions")
        o.save = value;
    else if (arg == "--positions")
        o.positions = value;
    else if (arg == "--weights")
        o.weights = value;
    else if (arg == "--eval") {
        if (value != "hand" && value != "learned") return arg + ": expected hand or learned";
        o.generate.evaluation = value == "hand" ? Search::EvaluationChoice::HandSet
                                                : Search::EvaluationChoice::Learned;
    } else if (arg == "--label-nodes")
        return positive(o.generate.labelNodes);
    else if (arg == "--blend") {
        try {
            // std::stod throws on text that isn't a number or is out of range; the -1 set in its
            // place then fails the range check, so both mistakes give the same message.
            o.fit.blend = std::stod(value);
        } catch (...) {
            o.fit.blend = -1;
        }
        // Written as a negated test so that "nan", which std::stod accepts, is refused too: its
        // comparisons are false.
        if (!(o.fit.blend >= 0 && o.fit.blend <= 1)) return arg + ": expected 0 to 1";
    }
    else if (arg == "--games")
        return positive(o.generate.games);
    else if (arg == "--nodes")
        return positive(o.generate.nodes);
    else if (arg == "--per-game")
        return positive(o.generate.perGame);
    else if (arg == "--threads")
        return positive(o.generate.threads);
    else if (arg == "--seed")
        return Cli::ParseNumber(value, o.generate.seed) ? "" : arg + ": expected a number";
    else if (arg == "--epochs")
        return positive(o.fit.epochs);
    else if (arg == "--seconds" || arg == "--k") {
        // Zero means "fit K" or "no limit" inside the library, so it can't be asked for here;
        // leaving the option out does that.
        double& target = arg == "--k" ? o.fit.k : o.generate.seconds;
        try {
            target = std::stod(value);
        } catch (...) {
            target = -1;
        }
        if (!(target > 0)) return arg + ": expected a positive number";
    }
    // An option with no branch above would end here as if accepted. A name added to kValued in
    // main therefore needs its branch here too.
    return "";
}

// Takes the options by non-const reference because it completes o.generate with the weights and
// the openings before playing.
std::vector<Training::Sample> Positions(const Search::Variant& v, Options& o) {
    // Given a positions file, no game is played: the options for generating are ignored and
    // --save-positions writes nothing.
    if (!o.positions.empty()) return Training::ReadSamples(v, o.positions);
    if (!o.weights.empty()) {
        // Weights from a file imply the learned evaluation, even after --eval hand; without this
        // the games would still be played with the hand-set one.
        o.generate.evaluation = Search::EvaluationChoice::Learned;
        o.generate.weights = std::make_shared<const Search::LearnedWeights>(
            Search::ReadWeights(o.weights));
    }
    // The openings are chosen by board size, not by rule, so rules on the same size of board share
    // a file such as openings/10x10.txt.
    o.generate.openings = EngineMatch::ReadOpenings(
        v, (Paths::AssetsDirectory() / "openings" / (Family(v) + ".txt")).string());
    const auto start = std::chrono::steady_clock::now();
    int played = 0;
    // The count played comes back separately, because a time limit can stop the run short of the
    // games asked for.
    std::vector<Training::Sample> samples = Training::Generate(v, o.generate, &played);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d games at %llu nodes a move (%s evaluation), %zu quiet positions, %.1f s on %d "
                "threads\n",
                played, static_cast<unsigned long long>(o.generate.nodes),
                o.generate.evaluation == Search::EvaluationChoice::HandSet ? "hand-set" : "learned",
                samples.size(), seconds, o.generate.threads);
    // Saved before the fit, so the games are not lost if the fit throws; the file can be fitted
    // later with --positions.
    if (!o.save.empty()) Training::WriteSamples(v, samples, o.save);
    return samples;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Options o;
    // Each of these takes the next argument as its value. The list is checked first, so ReadOption
    // sees known names alone.
    static const std::set<std::string> kValued = {
        "--out",     "--games",          "--nodes",     "--per-game", "--threads", "--seed",
        "--seconds", "--save-positions", "--positions", "--epochs",   "--k",
        "--eval",    "--weights",        "--label-nodes", "--blend"};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A value here means the argument was dealt with in full, and it becomes the exit code.
        if (const std::optional<int> done = Command().Standard(arg)) return *done;
        // Anything not starting with a dash is taken as the rule id, and a second one is refused.
        if (arg.rfind('-', 0) != 0) {
            if (!o.rule.empty()) return Command().Fail("expected one rule id");
            o.rule = arg;
            continue;
        }
        // Tested before the missing value, so a mistyped last option is reported as unknown and
        // not as lacking a value.
        if (kValued.count(arg) == 0) return Command().UnknownOption(arg);
        if (i + 1 >= args.size()) return Command().Fail(arg + " needs a value");
        // The increment steps over the value, so the loop doesn't read it as an option. A value
        // may itself start with a dash. When an option is repeated, the later value replaces the
        // earlier.
        if (const std::string problem = ReadOption(o, arg, args[++i]); !problem.empty())
            return Command().Fail(problem);
    }
    // Both are checked before any work, since the games can take long and their weights would have
    // nowhere to go.
    if (o.rule.empty()) return Command().Fail("expected a rule id");
    if (o.out.empty()) return Command().Fail("expected --out FILE");
    // Failures thrown below, such as an unreadable positions file or too few positions to fit, end
    // as one line on stderr and exit code 1.
    try {
        const Rule* rule = Rules::Default().Find(o.rule);
        if (rule == nullptr) return Command().Fail("unknown rule id '" + o.rule + "'");
        const Search::Variant v(*rule);
        const std::vector<Training::Sample> samples = Positions(v, o);
        Training::FitReport r;
        // Fit fills the report as it goes; the figures printed below come from it.
        const Search::LearnedWeights weights = Training::Fit(v, samples, o.fit, r);
        Search::WriteWeights(weights, o.out);
        std::printf("K %.1f, %zu positions fitted, %zu held out, %d epochs\n", r.k, r.trained,
                    r.held, r.epochsRun);
        // The first pair is over the fitted rows, the second over the held-out ones. A first pair
        // that falls while the second hardly moves points to overfitting.
        std::printf("log-loss hand-set %.5f -> learned %.5f (held out %.5f -> %.5f)\n",
                    r.trainBefore, r.trainAfter, r.validationBefore, r.validationAfter);
        std::printf("wrote %s (%s weights)\n", o.out.c_str(), Family(v).c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "draughts-train: %s\n", e.what());
        return 1;
    }
}
