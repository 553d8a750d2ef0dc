// draughts-perft [--unique] [--divide] [--reference] [--threads N] RULE_ID DEPTH: counts move
// sequences from a variant's start position, to check the move generators against published
// tables. The fast generator counts by default; --reference walks the board model's GetMoves.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "perft.h"
#include "rules/asset/rules_asset.h"
#include "search/board_conversion.h"
#include "search/perft.h"

namespace {

constexpr int kMaxDepth = 64;
constexpr int kMaxThreads = 256;

constexpr const char* kUsage =
    "Usage: draughts-perft [--unique] [--divide] [--reference] [--threads N] RULE_ID DEPTH\n"
    "Counts the move sequences of DEPTH plies from the start position of a rule variant.\n"
    "  --unique      count once the captures that move the same piece to the same square\n"
    "                taking the same pieces\n"
    "  --divide      the count below each first move as well\n"
    "  --reference   walk the board model's move generator instead of the fast one\n"
    "  --threads N   share the first moves out between N threads (1 to 256)\n"
    "  --help        this text\n"
    "  --version     the version\n"
    "RULE_ID: american, international, canadian, brazilian, portuguese, italian, english or\n"
    "czech. The time and the leaves per second go to standard error.\n";

bool ParseNumber(std::string_view text, int low, int high, int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= low &&
           value <= high;
}

// The board model's notation of a fast move ("2,2x4,4x6,6"), so both generators divide alike.
std::string CoordinateText(const Search::Variant& v, const Search::Move& move) {
    auto square = [&](int s) {
        const VecInt c = v.Coordinate(s);
        return std::to_string(c.x) + "," + std::to_string(c.y);
    };
    std::string text = square(move.from);
    if (!move.IsCapture()) return text + "-" + square(move.to);
    for (int i = 0; i < move.count; ++i) {
        text += 'x';
        text += square(move.path[static_cast<std::size_t>(i)]);
    }
    return text;
}

struct Options {
    bool unique = false;
    bool divide = false;
    bool reference = false;
    int threads = 1;
    std::string_view ruleId;
    int depth = 0;
};

// The command line; an exit code when the run ends there (a bad line, --help).
std::optional<int> ParseArguments(const Cli::CommandLine& cli, int argc, char** argv,
                                  Options& options) {
    std::vector<std::string_view> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (const std::optional<int> done = cli.Standard(arg)) return *done;
        if (arg == "--unique") {
            options.unique = true;
        } else if (arg == "--divide") {
            options.divide = true;
        } else if (arg == "--reference") {
            options.reference = true;
        } else if (arg == "--threads") {
            if (i + 1 == argc || !ParseNumber(argv[i + 1], 1, kMaxThreads, options.threads)) {
                return cli.Fail("--threads takes a whole number from 1 to 256");
            }
            ++i;
        } else if (arg.starts_with("-") && arg.size() > 1) {
            return cli.UnknownOption(arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) return cli.Fail("expected a rule id and a depth");
    if (options.reference && options.threads > 1)
        return cli.Fail("--reference walks on one thread only");

    options.ruleId = positional[0];
    const std::string_view depthText = positional[1];
    if (!ParseNumber(depthText, 1, kMaxDepth, options.depth)) {
        return cli.Fail("bad depth '" + std::string(depthText) +
                        "': expected a whole number from 1 to " + std::to_string(kMaxDepth));
    }
    return std::nullopt;
}

// Null, having named the known ids, for an unknown one.
const Rule* FindRule(std::string_view id) {
    const Rules& rules = Rules::Default();
    const Rule* rule = rules.Find(id);
    if (rule == nullptr) {
        std::string known;
        for (const Rule& r : rules) known += (known.empty() ? "" : ", ") + r.Id();
        std::fprintf(stderr, "draughts-perft: unknown rule id '%.*s'; known ids: %s\n",
                     static_cast<int>(id.size()), id.data(), known.c_str());
    }
    return rule;
}

struct Counts {
    std::vector<std::uint64_t> perDepth;
    std::vector<std::pair<std::string, std::uint64_t>> divisions;  // with --divide
};

Counts Count(const Rule& rule, const Options& options) {
    Counts counts;
    if (options.reference) {
        Perft perft(rule, options.unique);
        counts.perDepth = perft.Count(options.depth);
        if (options.divide) {
            for (const Perft::Division& d : perft.Divide(options.depth))
                counts.divisions.emplace_back(d.Move, d.Count);
        }
        return counts;
    }
    const Search::Variant variant(rule);
    const Search::Position start = Search::StartPosition(variant);
    counts.perDepth = Search::Perft(variant, start, options.depth, options.unique, options.threads);
    if (options.divide) {
        for (const Search::Division& d :
             Search::Divide(variant, start, options.depth, options.unique, options.threads)) {
            counts.divisions.emplace_back(CoordinateText(variant, d.move), d.count);
        }
    }
    return counts;
}

void Print(const Counts& counts, const Options& options) {
    for (std::size_t d = 0; d < counts.perDepth.size(); ++d) {
        std::printf("perft(%zu) = %llu\n", d + 1,
                    static_cast<unsigned long long>(counts.perDepth[d]));
    }
    if (options.divide) {
        std::printf("divide(%d):\n", options.depth);
        for (const auto& [move, count] : counts.divisions) {
            std::printf("  %s: %llu\n", move.c_str(), static_cast<unsigned long long>(count));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Cli::CommandLine cli("draughts-perft", kUsage);
    Options options;
    if (std::optional<int> done = ParseArguments(cli, argc, argv, options)) return *done;
    try {
        const Rule* rule = FindRule(options.ruleId);
        if (rule == nullptr) return 1;
        const auto started = std::chrono::steady_clock::now();
        const Counts counts = Count(*rule, options);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        Print(counts, options);
        // Timing goes to stderr so the counts can be compared as they are.
        std::fprintf(
            stderr, "%.3f s, %.1f M leaves/s\n", seconds,
            seconds > 0 ? static_cast<double>(counts.perDepth.back()) / seconds / 1e6 : 0.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "draughts-perft: %s\n", e.what());
        return 1;
    }
    return 0;
}
