// draughts-egdb [--pieces N] [--kings-only] [--threads N] [--folder DIR] [--probe FEN] RULE_ID:
// makes the endgame tables of a rule's family that are missing (win, draw or loss and the
// plies to conversion), or tells a position's value from them.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "rules/asset/rules_asset.h"
#include "search/endgame/database.h"
#include "search/endgame/generator.h"

namespace {

constexpr const char* kUsage =
    "Usage: draughts-egdb [--pieces N] [--kings-only] [--threads N] [--folder DIR] [--probe FEN]\n"
    "                     RULE_ID\n"
    "Makes the endgame tables of a rule variant that are missing: every position of up to N\n"
    "pieces, won, drawn or lost with the side to move, and the plies to the next capture or\n"
    "crowning that keeps the result. Variants that play small endings alike share tables.\n"
    "  --pieces N    the most pieces on the board (2 to 7; default 4)\n"
    "  --kings-only  only the endings without men\n"
    "  --threads N   threads for the first pass (1 to 64; default 2)\n"
    "  --folder DIR  where the tables are (default: DRAUGHTS_EGDB_DIR, else\n"
    "                ../share/draughts-egdb beside the program)\n"
    "  --probe FEN   only read the tables and print the value of a position\n"
    "  --help        this text\n"
    "  --version     the version\n"
    "RULE_ID: american, international, brazilian, portuguese, italian, english, czech or\n"
    "canadian.\n"
    "A line per table and the times go to standard output.\n";

struct Options {
    int pieces = 4;
    bool kingsOnly = false;
    int threads = 2;
    std::string folder;
    std::string probe;
    std::string_view ruleId;
};

bool ParseNumber(std::string_view text, int low, int high, int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= low &&
           value <= high;
}

std::optional<int> ParseArguments(const Cli::CommandLine& cli, int argc, char** argv,
                                  Options& options) {
    std::vector<std::string_view> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (const std::optional<int> done = cli.Standard(arg)) return *done;
        const bool hasValue = i + 1 < argc;
        if (arg == "--kings-only") {
            options.kingsOnly = true;
        } else if (arg == "--pieces") {
            if (!hasValue || !ParseNumber(argv[++i], 2, 7, options.pieces)) {
                return cli.Fail("--pieces takes a whole number from 2 to 7");
            }
        } else if (arg == "--threads") {
            if (!hasValue || !ParseNumber(argv[++i], 1, 64, options.threads)) {
                return cli.Fail("--threads takes a whole number from 1 to 64");
            }
        } else if (arg == "--folder" || arg == "--probe") {
            if (!hasValue) return cli.Fail(std::string(arg).append(" takes a value"));
            (arg == "--folder" ? options.folder : options.probe) = argv[++i];
        } else if (arg.starts_with("-") && arg.size() > 1) {
            return cli.UnknownOption(arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 1) return cli.Fail("expected a rule id");
    options.ruleId = positional[0];
    return std::nullopt;
}

std::string Describe(Endgame::Value value) {
    if (value == Endgame::kDraw) return "draw";
    return std::string(Endgame::IsWin(value) ? "win" : "loss")
        .append(" in ")
        .append(std::to_string(Endgame::Distance(value)))
        .append(" plies to conversion");
}

int Probe(Endgame::Database& db, const std::filesystem::path& folder, const Options& options) {
    for (const std::string& problem : db.Load(folder, options.pieces)) {
        std::fprintf(stderr, "draughts-egdb: warning: %s\n", problem.c_str());
    }
    const Search::Position p = Search::FromFen(db.Index().Variant(), options.probe);
    const std::optional<Endgame::Value> value = db.Lookup(p);
    if (!value) {
        std::fprintf(stderr, "draughts-egdb: no table holds %s\n", options.probe.c_str());
        return 1;
    }
    std::printf("%s: %s for the side to move\n", options.probe.c_str(), Describe(*value).c_str());
    return 0;
}

int Make(Endgame::Database& db, const std::filesystem::path& folder, const Options& options) {
    Endgame::GenerateOptions generate;
    generate.maxPieces = options.pieces;
    generate.kingsOnly = options.kingsOnly;
    generate.threads = options.threads;
    generate.folder = folder;
    generate.log = [](const std::string& line) {
        std::fprintf(stderr, "draughts-egdb: %s\n", line.c_str());
    };
    std::printf("family %s in %s\n", db.FamilyName().c_str(), folder.string().c_str());
    const auto started = std::chrono::steady_clock::now();
    std::uint64_t total = 0;
    for (const Endgame::MaterialReport& r : Endgame::Generate(db, generate)) {
        total += r.positions;
        std::printf(
            "%-8s %11llu positions  won %10llu drawn %10llu lost %10llu  longest %3d plies%s  "
            "%7.2f s%s\n",
            r.material.Name().c_str(), static_cast<unsigned long long>(r.positions),
            static_cast<unsigned long long>(r.wins), static_cast<unsigned long long>(r.draws),
            static_cast<unsigned long long>(r.losses), r.longestWin,
            r.saturated > 0 ? " (some beyond 126, kept at 126)" : "", r.seconds,
            r.loaded ? " (read)" : "");
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%llu positions (%.1f MB) in %.1f s\n", static_cast<unsigned long long>(total),
                static_cast<double>(total) / 1e6, seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Cli::CommandLine cli("draughts-egdb", kUsage);
    Options options;
    if (std::optional<int> done = ParseArguments(cli, argc, argv, options)) return *done;
    try {
        const Rule* rule = Rules::Default().Find(options.ruleId);
        if (rule == nullptr) {
            std::fprintf(stderr, "draughts-egdb: unknown rule id '%.*s'\n",
                         static_cast<int>(options.ruleId.size()), options.ruleId.data());
            return 1;
        }
        const Search::Variant variant(*rule);
        Endgame::Database db(variant);
        const std::filesystem::path folder = options.folder.empty()
                                                 ? Endgame::DefaultFolder()
                                                 : std::filesystem::path(options.folder);
        return options.probe.empty() ? Make(db, folder, options) : Probe(db, folder, options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "draughts-egdb: %s\n", e.what());
        return 1;
    }
}
