#pragma once
// The daily reward's series, one set of rules for the game's panel and the server: a reward a
// day, kept going by collecting again between 24 and 48 hours after the last collection; 48
// hours or more start the series again at day 1. After the last day comes one rest day
// (day 0) with nothing to collect.
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace AccountRules {

// The game's series of seven days, in coins.
const std::vector<std::int64_t>& DefaultDailyRewards();

struct DailyRewardDue {
    std::int32_t Day = 1;  // the day that is due now, 0..N (0: the rest day)
    // The last collected day of this series (0 when the series starts again).
    std::int32_t LastCollectedDay = 0;
    bool Collectable = true;
};

// `lastCollection` none: never collected. `lastDay` outside 0..seriesLength counts as never
// collected too (damaged), and so does a last collection more than a day after `now`: believed,
// a time far ahead (a clock set back) would lock the reward for good.
DailyRewardDue DueDailyReward(std::optional<std::chrono::system_clock::time_point> lastCollection,
                              std::int32_t lastDay, std::size_t seriesLength,
                              std::chrono::system_clock::time_point now);

}  // namespace AccountRules
