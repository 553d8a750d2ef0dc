// The rules file loader on any text: a file it cannot use is refused with RulesLoadError
// (naming the field), never another exception or a crash; a file it accepts gives variants
// whose move generator can list the first moves.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rules/asset/rules_asset.h"
#include "rules/corner_move_calculator.h"
#include "rules/start_position.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const Rules rules = ParseRules(text, "fuzz.json");
        for (const Rule& rule : rules) {
            BoardData board = StartBoard(rule);
            CornerMoveCalculator calculator(rule);
            ScopedBoard lent(calculator, board);
            (void)calculator.GetMoves(UnitType::Black);
        }
    } catch (const RulesLoadError&) {
    }
    return 0;
}
