#include "account_rules/account_limits.h"

#include <cctype>
#include <cstdint>

namespace AccountRules {

namespace {

BackendError Invalid(std::string message) {
    return BackendError{BackendErrorCode::InvalidRequest, std::move(message)};
}

}  // namespace

bool HasControlCharacter(std::string_view text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

// Overlong forms and surrogates count as malformed, so a name cannot smuggle in a hidden
// different spelling.
std::optional<std::size_t> Utf8Length(std::string_view text) {
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        std::uint32_t cp = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            cp = lead & 0x07;
        } else {
            return std::nullopt;
        }
        if (i + static_cast<std::size_t>(extra) >= text.size()) return std::nullopt;  // cut short
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (next & 0x3F);
        }
        static constexpr std::uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return std::nullopt;
        i += static_cast<std::size_t>(extra) + 1;
        ++count;
    }
    return count;
}

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<BackendError> ValidateDeviceLogin(const DeviceLoginRequest& request) {
    using namespace BackendLimits;
    if (request.DeviceId.empty()) return Invalid("Device id must not be empty");
    if (request.DeviceId.size() > MAX_DEVICE_ID_LENGTH)
        return Invalid("Device id is longer than " + std::to_string(MAX_DEVICE_ID_LENGTH) +
                       " characters");
    if (HasControlCharacter(request.DeviceId))
        return Invalid("Device id contains a control character");
    if (request.TitleId.size() > MAX_TITLE_ID_LENGTH)
        return Invalid("Title id is longer than " + std::to_string(MAX_TITLE_ID_LENGTH) +
                       " characters");
    return std::nullopt;
}

std::optional<BackendError> ValidateApplicationId(std::string_view applicationId) {
    if (applicationId.empty()) return Invalid("Realtime application id must not be empty");
    if (applicationId.size() > BackendLimits::MAX_APPLICATION_ID_LENGTH)
        return Invalid("Realtime application id is longer than " +
                       std::to_string(BackendLimits::MAX_APPLICATION_ID_LENGTH) + " characters");
    return std::nullopt;
}

BackendResult<std::string> NormalizeDisplayName(std::string_view displayName) {
    using Result = BackendResult<std::string>;
    std::string_view name = Trim(displayName);
    if (name.empty()) return Result::Failure(Invalid("Display name must not be empty"));
    auto length = Utf8Length(name);
    if (!length) return Result::Failure(Invalid("Display name is not valid UTF-8 text"));
    if (HasControlCharacter(name))
        return Result::Failure(Invalid("Display name contains a control character"));
    if (*length > BackendLimits::MAX_DISPLAY_NAME_LENGTH)
        return Result::Failure(Invalid("Display name is longer than " +
                                       std::to_string(BackendLimits::MAX_DISPLAY_NAME_LENGTH) +
                                       " characters"));
    return Result::Success(std::string(name));
}

std::optional<BackendError> ValidateAvatarUrl(std::string_view avatarUrl) {
    if (avatarUrl.size() > BackendLimits::MAX_AVATAR_URL_LENGTH)
        return Invalid("Avatar URL is longer than " +
                       std::to_string(BackendLimits::MAX_AVATAR_URL_LENGTH) + " characters");
    if (HasControlCharacter(avatarUrl)) return Invalid("Avatar URL contains a control character");
    if (!Utf8Length(avatarUrl)) return Invalid("Avatar URL is not valid UTF-8 text");
    return std::nullopt;
}

std::optional<BackendError> ValidateUserDataKeys(const std::vector<std::string>& keys) {
    using namespace BackendLimits;
    for (const auto& key : keys) {
        if (key.empty()) return Invalid("User data key must not be empty");
        if (key.size() > MAX_USER_DATA_KEY_LENGTH)
            return Invalid("User data key is longer than " +
                           std::to_string(MAX_USER_DATA_KEY_LENGTH) + " characters");
        if (HasControlCharacter(key) || !Utf8Length(key))
            return Invalid("User data key must be printable UTF-8 text");
    }
    return std::nullopt;
}

std::optional<BackendError> ValidateUserDataUpdate(const UserDataMap& data) {
    using namespace BackendLimits;
    if (data.size() > MAX_USER_DATA_KEYS_PER_UPDATE)
        return Invalid("Too many user data keys in one update (at most " +
                       std::to_string(MAX_USER_DATA_KEYS_PER_UPDATE) + ")");
    for (const auto& [key, value] : data) {
        if (auto error = ValidateUserDataKeys({key})) return error;
        if (value.size() > MAX_USER_DATA_VALUE_LENGTH)
            return Invalid("User data value of \"" + key + "\" is longer than " +
                           std::to_string(MAX_USER_DATA_VALUE_LENGTH) + " characters");
        if (!Utf8Length(value))
            return Invalid("User data value of \"" + key + "\" is not valid UTF-8 text");
    }
    return std::nullopt;
}

std::optional<BackendError> ValidateStatisticName(std::string_view name) {
    if (name.empty()) return Invalid("Statistic name must not be empty");
    if (name.size() > BackendLimits::MAX_STATISTIC_NAME_LENGTH)
        return Invalid("Statistic name is longer than " +
                       std::to_string(BackendLimits::MAX_STATISTIC_NAME_LENGTH) + " characters");
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '_' && c != '-')
            return Invalid("Statistic name may hold only letters, digits, '_' and '-'");
    return std::nullopt;
}

std::optional<BackendError> ValidateStatisticUpdates(const std::vector<StatisticUpdate>& updates) {
    if (updates.size() > BackendLimits::MAX_STATISTICS_PER_UPDATE)
        return Invalid("Too many statistics in one update (at most " +
                       std::to_string(BackendLimits::MAX_STATISTICS_PER_UPDATE) + ")");
    for (const auto& update : updates)
        if (auto error = ValidateStatisticName(update.Name)) return error;
    return std::nullopt;
}

namespace {
std::optional<BackendError> ValidateLeaderboardSize(std::int32_t maxResults) {
    if (maxResults < 1 || maxResults > BackendLimits::MAX_LEADERBOARD_RESULTS)
        return Invalid("Leaderboard size must be between 1 and " +
                       std::to_string(BackendLimits::MAX_LEADERBOARD_RESULTS));
    return std::nullopt;
}
}  // namespace

std::optional<BackendError> ValidateLeaderboardRequest(const LeaderboardRequest& request) {
    if (auto error = ValidateStatisticName(request.StatisticName)) return error;
    if (request.StartPosition < 0)
        return Invalid("Leaderboard start position must not be negative");
    return ValidateLeaderboardSize(request.MaxResults);
}

std::optional<BackendError> ValidateLeaderboardAroundPlayerRequest(
    const LeaderboardAroundPlayerRequest& request) {
    if (auto error = ValidateStatisticName(request.StatisticName)) return error;
    return ValidateLeaderboardSize(request.MaxResults);
}

}  // namespace AccountRules
