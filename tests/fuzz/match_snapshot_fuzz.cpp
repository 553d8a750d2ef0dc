// The match snapshot reader on any text: a text it reads is written back byte for byte, and
// a started one is either restored into a match whose snapshot is the same or refused with
// a reason; never a crash. The checksum would stop almost every input at the first line, so
// the input is taken as a snapshot's lines and summed here first.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "match_rules/match_snapshot.h"
#include "rules/asset/rules_asset.h"

namespace {

std::string Summed(std::string text) {
    if (const auto at = text.rfind("sum "); at != std::string::npos) text.erase(at);
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    char sum[32];
    std::snprintf(sum, sizeof sum, "sum %016llx\n", static_cast<unsigned long long>(hash));
    return text + sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Rules rules = LoadRules(DRAUGHTS_RULES_FILE);
    const std::string text = Summed(std::string(reinterpret_cast<const char*>(data), size));
    const auto read = MatchRules::ReadSnapshot(text);
    if (!read) return 0;
    if (MatchRules::WriteSnapshot(*read) != text) std::abort();
    const Rule* rule = rules.Find(read->Variant);
    if (!rule || !read->Started) return 0;
    const auto start = MatchRules::Clock::time_point{} + std::chrono::hours(1);
    std::string error;
    const auto match = MatchRules::RestoreMatch(*read, *rule, {}, start, &error);
    if (!match) {
        if (error.empty()) std::abort();
        return 0;
    }
    MatchRules::Snapshot again = *read;
    MatchRules::TakeMatch(again, *match, start);
    if (again != *read) std::abort();
    return 0;
}
