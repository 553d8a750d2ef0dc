#include "account_rules/daily_reward_rules.h"

namespace AccountRules {

const std::vector<std::int64_t>& DefaultDailyRewards() {
    static const std::vector<std::int64_t> rewards = {100, 150, 200, 300, 500, 750, 1000};
    return rewards;
}

DailyRewardDue DueDailyReward(std::optional<std::chrono::system_clock::time_point> lastCollection,
                              std::int32_t lastDay, std::size_t seriesLength,
                              std::chrono::system_clock::time_point now) {
    const auto n = static_cast<std::int32_t>(seriesLength);
    if (!lastCollection || lastDay < 0 || lastDay > n ||
        *lastCollection > now + std::chrono::hours(24))
        return {1, 0, true};
    // Whole days, truncated toward zero, as the game has always counted them.
    const auto days = std::chrono::duration_cast<std::chrono::days>(now - *lastCollection).count();
    if (days >= 2) return {1, 0, true};
    if (days == 1) {
        const std::int32_t day = (lastDay + 1) % (n + 1);
        return {day, lastDay, day != 0};
    }
    return {lastDay, lastDay, false};
}

}  // namespace AccountRules
