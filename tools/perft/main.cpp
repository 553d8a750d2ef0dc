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

}  // namespace

int main(int argc, char** argv) {
    const Cli::CommandLine cli("draughts-perft", kUsage);
    bool unique = false;
    bool divide = false;
    bool reference = false;
    int threads = 1;
    std::vector<std::string_view> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (const std::optional<int> done = cli.Standard(arg)) return *done;
        if (arg == "--unique") {
            unique = true;
        } else if (arg == "--divide") {
            divide = true;
        } else if (arg == "--reference") {
            reference = true;
        } else if (arg == "--threads") {
            if (i + 1 == argc || !ParseNumber(argv[i + 1], 1, kMaxThreads, threads)) {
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
    if (reference && threads > 1) return cli.Fail("--reference walks on one thread only");

    const std::string_view depthText = positional[1];
    int depth = 0;
    if (!ParseNumber(depthText, 1, kMaxDepth, depth)) {
        return cli.Fail("bad depth '" + std::string(depthText) +
                        "': expected a whole number from 1 to " + std::to_string(kMaxDepth));
    }

    try {
        const Rules& rules = Rules::Default();
        const Rule* rule = rules.Find(positional[0]);
        if (rule == nullptr) {
            std::string known;
            for (const Rule& r : rules) known += (known.empty() ? "" : ", ") + r.Id();
            std::fprintf(stderr, "draughts-perft: unknown rule id '%.*s'; known ids: %s\n",
                         static_cast<int>(positional[0].size()), positional[0].data(),
                         known.c_str());
            return 1;
        }

        const auto started = std::chrono::steady_clock::now();
        std::vector<std::uint64_t> counts;
        std::vector<std::pair<std::string, std::uint64_t>> divisions;
        if (reference) {
            Perft perft(*rule, unique);
            counts = perft.Count(depth);
            if (divide) {
                for (const Perft::Division& d : perft.Divide(depth)) divisions.emplace_back(d.Move, d.Count);
            }
        } else {
            const Search::Variant variant(*rule);
            const Search::Position start = Search::StartPosition(variant);
            counts = Search::Perft(variant, start, depth, unique, threads);
            if (divide) {
                for (const Search::Division& d : Search::Divide(variant, start, depth, unique, threads)) {
                    divisions.emplace_back(CoordinateText(variant, d.move), d.count);
                }
            }
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        for (std::size_t d = 0; d < counts.size(); ++d) {
            std::printf("perft(%zu) = %llu\n", d + 1, static_cast<unsigned long long>(counts[d]));
        }
        if (divide) {
            std::printf("divide(%d):\n", depth);
            for (const auto& [move, count] : divisions) {
                std::printf("  %s: %llu\n", move.c_str(), static_cast<unsigned long long>(count));
            }
        }
        // Timing goes to stderr so the counts can be compared as they are.
        std::fprintf(stderr, "%.3f s, %.1f M leaves/s\n", seconds,
                     seconds > 0 ? static_cast<double>(counts.back()) / seconds / 1e6 : 0.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "draughts-perft: %s\n", e.what());
        return 1;
    }
    return 0;
}
