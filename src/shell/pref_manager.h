#pragma once
// Typed accessors over the preference store (Platform::Preferences()), adding the types it
// lacks: 64-bit integers and dates as decimal text, booleans as the integer 1 or 0.
// Main thread only.
#include <cstdint>
#include <string>

#include "shell/date_time.h"

// Every key the game keeps in the preference store.
namespace PrefKeys {
inline constexpr char SELECTED_RULE[] = "SelectedRule";
inline constexpr char CURRENT_OR_LAST_LOGIN_METHOD[] = "CurrentOrLastLoginMethod";
inline constexpr char LAST_REWARD_TIME[] = "LastRewardTime";
inline constexpr char LAST_REWARDED_DAY[] = "LastRewardedDay";
inline constexpr char AD_REMOVED[] = "AdRemoved";
// The newest ledger row of a returned stake that the player has been told of.
inline constexpr char LAST_STAKE_REFUND_SHOWN[] = "LastStakeRefundShown";
inline constexpr char SOUND_ON[] = "SoundOn";                              // default on
inline constexpr char TURN_BOARD_FOR_SIDE_TO_MOVE[] = "TurnBoardForSideToMove";  // default off
}  // namespace PrefKeys

class PrefManager {
public:
    PrefManager() = delete;

    static void SetInt(const std::string& key, std::int32_t value);
    static std::int32_t GetInt(const std::string& key, std::int32_t defaultValue);
    static void SetString(const std::string& key, const std::string& value);
    static std::string GetString(const std::string& key, const std::string& defaultValue);

    // Decimal text; GetLong throws FormatError when the stored text is not a decimal integer.
    static void SetLong(const std::string& key, std::int64_t value);
    static std::int64_t GetLong(const std::string& key, std::int64_t defaultValue);

    // The tick count through SetLong/GetLong; GetDate throws FormatError like GetLong.
    static void SetDate(const std::string& key, DateTime date);
    static DateTime GetDate(const std::string& key, DateTime defaultValue);

    // Integer 1 or 0; reads true exactly when the stored integer is 1.
    static void SetBool(const std::string& key, bool value);
    static bool GetBool(const std::string& key, bool defaultValue);

    static bool HasKey(const std::string& key);
    // Removes every key of the store.
    static void Clear();

    // Parses what SetLong writes: an optional sign and decimal digits, nothing else.
    static std::int64_t ParseLong(const std::string& text);
};
