// draughts-perft [--unique] [--divide] RULE_ID DEPTH: counts move sequences from a variant's
// start position, to check the move generator against published tables.
#include <charconv>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "perft.h"
#include "rules/asset/rules_asset.h"

namespace {

constexpr int kMaxDepth = 64;

int Usage(const char* problem) {
    if (problem != nullptr) std::fprintf(stderr, "draughts-perft: %s\n", problem);
    std::fprintf(stderr, "usage: draughts-perft [--unique] [--divide] RULE_ID DEPTH\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool unique = false;
    bool divide = false;
    std::vector<std::string_view> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--unique") {
            unique = true;
        } else if (arg == "--divide") {
            divide = true;
        } else if (arg == "--help" || arg == "-h") {
            Usage(nullptr);
            return 0;
        } else if (arg.starts_with("-") && arg.size() > 1) {
            return Usage(("unknown option '" + std::string(arg) + "'").c_str());
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) return Usage("expected a rule id and a depth");

    const std::string_view depthText = positional[1];
    int depth = 0;
    const auto [end, error] =
        std::from_chars(depthText.data(), depthText.data() + depthText.size(), depth);
    if (error != std::errc() || end != depthText.data() + depthText.size() || depth < 1 ||
        depth > kMaxDepth) {
        std::fprintf(stderr,
                     "draughts-perft: bad depth '%.*s': expected a whole number from 1 to %d\n",
                     static_cast<int>(depthText.size()), depthText.data(), kMaxDepth);
        return 2;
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

        Perft perft(*rule, unique);
        const std::vector<std::uint64_t> counts = perft.Count(depth);
        for (std::size_t d = 0; d < counts.size(); ++d) {
            std::printf("perft(%zu) = %llu\n", d + 1, static_cast<unsigned long long>(counts[d]));
        }
        if (divide) {
            std::printf("divide(%d):\n", depth);
            for (const Perft::Division& division : perft.Divide(depth)) {
                std::printf("  %s: %llu\n", division.Move.c_str(),
                            static_cast<unsigned long long>(division.Count));
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "draughts-perft: %s\n", e.what());
        return 1;
    }
    return 0;
}
