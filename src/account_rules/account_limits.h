#pragma once
// The limits the game backend enforces on what it stores. The account service runs these
// checks for the server and for the game's in-process backend alike, so both refuse the same
// input with the same message. Each check answers no error when the value is acceptable.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account_rules/account_records.h"

namespace AccountRules {

namespace BackendLimits {
inline constexpr std::size_t MAX_DEVICE_ID_LENGTH = 128;         // bytes
inline constexpr std::size_t MAX_TITLE_ID_LENGTH = 64;           // bytes
inline constexpr std::size_t MAX_DISPLAY_NAME_LENGTH = 25;       // characters (code points)
inline constexpr std::size_t MAX_AVATAR_URL_LENGTH = 1024;       // bytes
inline constexpr std::size_t MAX_USER_DATA_KEY_LENGTH = 64;      // bytes
inline constexpr std::size_t MAX_USER_DATA_VALUE_LENGTH = 4096;  // bytes
inline constexpr std::size_t MAX_USER_DATA_KEYS_PER_UPDATE = 50;
inline constexpr std::size_t MAX_USER_DATA_KEYS_PER_ACCOUNT = 200;
inline constexpr std::size_t MAX_STATISTIC_NAME_LENGTH = 64;  // bytes
inline constexpr std::size_t MAX_STATISTICS_PER_UPDATE = 25;
inline constexpr int MAX_LEADERBOARD_RESULTS = 100;
inline constexpr std::size_t MAX_APPLICATION_ID_LENGTH = 128;  // bytes
}  // namespace BackendLimits

// Text checks shared with the server's request parsing.
bool HasControlCharacter(std::string_view text);  // below 0x20, or DEL
// Number of code points, or none when the bytes are not well-formed UTF-8.
std::optional<std::size_t> Utf8Length(std::string_view text);

std::optional<BackendError> ValidateDeviceLogin(const DeviceLoginRequest& request);
std::optional<BackendError> ValidateApplicationId(std::string_view applicationId);

// Trims surrounding spaces, then checks: not empty, valid UTF-8, no control characters, at
// most MAX_DISPLAY_NAME_LENGTH characters. The value is the name to store.
BackendResult<std::string> NormalizeDisplayName(std::string_view displayName);

std::optional<BackendError> ValidateAvatarUrl(std::string_view avatarUrl);
std::optional<BackendError> ValidateUserDataUpdate(const UserDataMap& data);
std::optional<BackendError> ValidateUserDataKeys(const std::vector<std::string>& keys);
// Names of 1 to MAX_STATISTIC_NAME_LENGTH letters, digits, '_' or '-'; any 32-bit value.
std::optional<BackendError> ValidateStatisticName(std::string_view name);
std::optional<BackendError> ValidateStatisticUpdates(const std::vector<StatisticUpdate>& updates);
std::optional<BackendError> ValidateLeaderboardRequest(const LeaderboardRequest& request);
std::optional<BackendError> ValidateLeaderboardAroundPlayerRequest(
    const LeaderboardAroundPlayerRequest& request);

}  // namespace AccountRules
