// draughts-selfplay RULE_ID GAMES [--seed N] [--opponent random|computer]
//
// Plays GAMES headless matches of the computer player, as Black and White in turn, against
// a random mover or against itself, and prints one line per game and a last line
// "wins W losses L unfinished U". A game still going after 300 moves is unfinished.
#include <charconv>
#include <cstdint>
#include <exception>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "platform/services/log.h"
#include "self_play.h"

namespace {

int Usage(const std::string& error) {
    std::cerr << "draughts-selfplay: " << error << "\n\n"
              << "usage: draughts-selfplay RULE_ID GAMES [--seed N] [--opponent random|computer]\n";
    return 2;
}

template <class T>
bool ParseNumber(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    SelfPlay::Options options;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--seed" || arg == "--opponent") {
            if (i + 1 >= args.size()) return Usage(arg + " needs a value");
            const std::string& value = args[++i];
            if (arg == "--seed") {
                std::uint32_t seed = 0;
                if (!ParseNumber(value, seed))
                    return Usage("--seed: expected a number, not " + value);
                options.seed = seed;
            } else if (value == "random") {
                options.opponent = SelfPlay::Opponent::Random;
            } else if (value == "computer") {
                options.opponent = SelfPlay::Opponent::Computer;
            } else {
                return Usage("--opponent: expected random or computer, not " + value);
            }
        } else if (arg.rfind("--", 0) == 0) {
            return Usage("unknown option " + arg);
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
    try {
        const SelfPlay::Summary summary = SelfPlay::Run(options, std::cout);
        std::cout << SelfPlay::FormatSummary(summary) << std::endl;
    } catch (const std::invalid_argument& e) {
        return Usage(e.what());
    } catch (const std::exception& e) {
        std::cerr << "draughts-selfplay: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
