// draughts-selfplay RULE_ID GAMES [--seed N] [--player LEVEL] [--opponent LEVEL|random]
//                   [--opening N]
//
// Plays GAMES headless matches of the computer at the player's level (easy, medium, hard,
// expert; "computer" is easy), as Black and White in turn, against a random mover or the
// computer at another level, and prints one line per game and a last line
// "wins W losses L unfinished U", counted for the player. A game still going after 300
// moves is unfinished. With --opening N the first N moves of each game are random.
#include <charconv>
#include <cstdint>
#include <exception>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/services/log.h"
#include "self_play.h"

namespace {

const Cli::CommandLine kCli(
    "draughts-selfplay",
    "Usage: draughts-selfplay RULE_ID GAMES [--seed N] [--player LEVEL] [--opponent LEVEL|random]\n"
    "                         [--opening N]\n"
    "Plays GAMES headless matches of the computer at the player's level, as Black and White in\n"
    "turn, and prints one line per game and the wins, losses and unfinished games.\n"
    "  --seed N                  the seed of the games (default: a random one, printed)\n"
    "  --player LEVEL            the level counted for (default easy)\n"
    "  --opponent LEVEL|random   the other side (default random: a random mover)\n"
    "  --opening N               the first N moves of each game at random\n"
    "  --help                    this text\n"
    "  --version                 the version\n"
    "LEVEL: easy, medium, hard or expert (computer: easy)\n");

int Usage(const std::string& error) {
    return kCli.Fail(error);
}

template <class T>
bool ParseNumber(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// A level by its lower-case name; "computer" is the Easy player's old name.
std::optional<ComputerLevel> ParseLevel(const std::string& text) {
    if (text == "computer") return ComputerLevel::Easy;
    for (ComputerLevel level : kComputerLevels) {
        std::string name = ComputerLevelName(level);
        name[0] = static_cast<char>(name[0] - 'A' + 'a');
        if (text == name) return level;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    SelfPlay::Options options;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (const std::optional<int> done = kCli.Standard(arg)) return *done;
        if (arg == "--seed" || arg == "--opponent" || arg == "--player" || arg == "--opening") {
            if (i + 1 >= args.size()) return Usage(arg + " needs a value");
            const std::string& value = args[++i];
            if (arg == "--seed") {
                std::uint32_t seed = 0;
                if (!ParseNumber(value, seed))
                    return Usage("--seed: expected a number, not " + value);
                options.seed = seed;
            } else if (arg == "--opening") {
                if (!ParseNumber(value, options.openingMoves) || options.openingMoves < 0)
                    return Usage("--opening: expected a number of moves, not " + value);
            } else if (arg == "--player") {
                const std::optional<ComputerLevel> level = ParseLevel(value);
                if (!level) return Usage("--player: expected easy, medium, hard or expert, not " + value);
                options.player = *level;
            } else if (value == "random") {
                options.opponent = SelfPlay::Opponent::Random;
            } else if (const std::optional<ComputerLevel> level = ParseLevel(value)) {
                options.opponent = SelfPlay::Opponent::Computer;
                options.opponentLevel = *level;
            } else {
                return Usage("--opponent: expected random, easy, medium, hard or expert, not " +
                             value);
            }
        } else if (arg.rfind("-", 0) == 0 && arg.size() > 1) {
            return kCli.UnknownOption(arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) return Usage("expected RULE_ID and GAMES");
    options.ruleId = positional[0];
    if (!ParseNumber(positional[1], options.games) || options.games < 1)
        return Usage("GAMES: expected a positive number, not " + positional[1]);
    if (!options.seed) {
        options.seed = std::random_device{}();
        std::cerr << "seed " << *options.seed << "\n";
    }

    // The game's diagnostic lines would bury the results.
    Platform::SetLogToStderr(false);
    options.progress = &std::cerr;
    try {
        const SelfPlay::Summary summary = SelfPlay::Run(options, std::cout);
        if (summary.playerSecondsPerMove > 0 || summary.opponentSecondsPerMove > 0)
            std::cerr << "seconds per move: player " << summary.playerSecondsPerMove
                      << " opponent " << summary.opponentSecondsPerMove << "\n";
        std::cout << SelfPlay::FormatSummary(summary) << std::endl;
    } catch (const std::invalid_argument& e) {
        return Usage(e.what());
    } catch (const std::exception& e) {
        std::cerr << "draughts-selfplay: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
