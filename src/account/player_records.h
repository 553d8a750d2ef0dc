#pragma once
// The two value records of an account as the game backend stores them: the user data (coins,
// kept as decimal text under "Coins") and the match statistics (four named integers).
// ToDict/FromDict are the exact wire forms.
#include <array>
#include <string_view>
#include <string>
#include <optional>
#include <map>
#include <cstdint>

#include "platform/backend/backend_records.h"

namespace Model {

struct PlayerData {
    static constexpr const char* COINS_KEY = "Coins";

    std::int32_t Coins = 0;

    // {"Coins": "<decimal>"}, a negative value with a leading minus sign.
    Platform::UserDataMap ToDict() const;
    // Coins from the "Coins" entry; 0 when it is absent, and 0 with a warning in the log
    // when it is not a 32-bit decimal integer (a damaged value must not block the login).
    static PlayerData FromDict(const Platform::UserDataMap& dictionary);

    friend bool operator==(const PlayerData&, const PlayerData&) = default;
};

struct PlayerStatics {
    static constexpr const char* EXPERIENCE_KEY = "Experience";
    static constexpr const char* GAME_PLAYED_KEY = "GamePlayed";
    static constexpr const char* GAME_WON_KEY = "GameWon";
    static constexpr const char* GAME_DRAWN_KEY = "GameDrawn";
    // The order in which the statistics are listed and written.
    static constexpr std::array<const char*, 4> KEYS = {EXPERIENCE_KEY, GAME_PLAYED_KEY,
                                                        GAME_WON_KEY, GAME_DRAWN_KEY};

    std::int32_t Experience = 0;
    std::int32_t GamePlayed = 0;
    std::int32_t GameWon = 0;
    std::int32_t GameDrawn = 0;  // played and neither won nor lost
    // The server's rating per variant id, from "Rating_<id>"; a variant without one is unrated.
    // Never written by the game.
    std::map<std::string, std::int32_t> Ratings = {};
    static constexpr std::string_view RATING_PREFIX = "Rating_";
    static std::string RatingKey(const std::string& ruleId) {
        return std::string(RATING_PREFIX).append(ruleId);
    }
    std::optional<std::int32_t> Rating(const std::string& ruleId) const {
        auto found = Ratings.find(ruleId);
        return found == Ratings.end() ? std::nullopt : std::optional<std::int32_t>(found->second);
    }

    Platform::StatisticsMap ToDict() const;
    // Each value from its own entry, 0 for an absent one; other names are ignored.
    static PlayerStatics FromDict(const Platform::StatisticsMap& dictionary);

    friend bool operator==(const PlayerStatics&, const PlayerStatics&) = default;
};

}  // namespace Model
