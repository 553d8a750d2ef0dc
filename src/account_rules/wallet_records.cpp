#include "account_rules/wallet_records.h"

#include <array>

namespace AccountRules {

bool IsServerOwnedUserDataKey(std::string_view key) {
    return key == COINS_KEY;
}

bool IsServerOwnedStatistic(std::string_view name) {
    static constexpr std::array<std::string_view, 4> OWNED = {"Experience", "GamePlayed", "GameWon",
                                                              "GameDrawn"};
    for (std::string_view owned : OWNED)
        if (name == owned) return true;
    return name.starts_with("Rating_");  // a variant's Glicko-2 rating
}

}  // namespace AccountRules
