// The PDN reader on any text, then the replay of what it read: a game it cannot use is
// refused with PdnError (naming the line), never another exception or a crash; a game it
// reads is written back as PDN and read again without a complaint.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rules/asset/rules_asset.h"
#include "rules/pdn.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The repository's own rules, read once.
    static const Rules rules = LoadRules(DRAUGHTS_RULES_FILE);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PdnGame game;
    try {
        game = ReadPdn(text);
    } catch (const PdnError&) {
        return 0;
    }
    (void)ReadPdn(WritePdn(game));
    try {
        const Rule& rule = PdnVariant(game, rules);
        (void)ReplayPdn(rule, game);
    } catch (const PdnError&) {
    }
    return 0;
}
