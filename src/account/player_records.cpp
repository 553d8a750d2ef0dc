#include "account/player_records.h"

#include <charconv>
#include <string>

#include "platform/services/log.h"

namespace Model {

Platform::UserDataMap PlayerData::ToDict() const {
    return {{COINS_KEY, std::to_string(Coins)}};
}

PlayerData PlayerData::FromDict(const Platform::UserDataMap& dictionary) {
    PlayerData data;
    auto it = dictionary.find(COINS_KEY);
    if (it == dictionary.end()) return data;
    const std::string& text = it->second;
    // from_chars takes an optional minus and digits only: no plus, spaces or trailing text.
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        constexpr std::size_t kShown = 32;
        std::string shown = text.size() > kShown ? text.substr(0, kShown) + "..." : text;
        Platform::LogWarning("Stored \"Coins\" value \"" + shown +
                             "\" is not a decimal integer; reading it as 0");
        return data;
    }
    data.Coins = value;
    return data;
}

Platform::StatisticsMap PlayerStatics::ToDict() const {
    Platform::StatisticsMap dictionary;
    dictionary.emplace(EXPERIENCE_KEY, Experience);
    dictionary.emplace(GAME_PLAYED_KEY, GamePlayed);
    dictionary.emplace(GAME_WON_KEY, GameWon);
    dictionary.emplace(GAME_DRAWN_KEY, GameDrawn);
    return dictionary;
}

PlayerStatics PlayerStatics::FromDict(const Platform::StatisticsMap& dictionary) {
    auto read = [&](const char* key) {
        auto it = dictionary.find(key);
        return it == dictionary.end() ? 0 : it->second;
    };
    PlayerStatics statics{read(EXPERIENCE_KEY), read(GAME_PLAYED_KEY), read(GAME_WON_KEY),
                          read(GAME_DRAWN_KEY), {}};
    for (const auto& [name, value] : dictionary)
        if (name.size() > RATING_PREFIX.size() && name.starts_with(RATING_PREFIX))
            statics.Ratings[name.substr(RATING_PREFIX.size())] = value;
    return statics;
}

}  // namespace Model
