#pragma once
// The request and answer records of the game backend calls, and how a call reports its
// outcome. Plain values whose fields map one to one onto the JSON objects of the server's
// API; the game's backend client speaks them too (Platform re-exports these names).
//
// A call's outcome is one BackendResult: Error is empty on success (then Value holds the
// answer) and set on failure (then Value is default-constructed and must not be used).
// Calls that answer nothing but success carry BackendDone.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace AccountRules {

// What kind of failure; the message is for people, the code is for code (and maps onto the
// HTTP status of the server and the network client).
enum class BackendErrorCode : std::int32_t {
    ServiceError = 0,    // the service failed or could not be reached
    NotLoggedIn = 1,     // no session, or the session is no longer valid
    AccessDenied = 2,    // the session's account may not touch the data asked for
    InvalidRequest = 3,  // a value broke the service's limits
    NotFound = 4,        // no such account
    // The wallet's refusals:
    ServerOwned = 5,      // a client wrote a value only the server writes (coins, statistics)
    NotEnoughCoins = 6,   // the balance would go below 0
    AlreadyDone = 7,      // the reward, token, purchase or match has been paid or ended already
    TooEarly = 8,         // a rewarded video completed before it could have played
    LimitReached = 9,     // the day's number of rewarded videos is used up
    ResultRefused = 10,   // a match's moves are not legal or do not end as claimed
    PurchaseRefused = 11, // the store did not confirm the purchase
};

// An error answer of the game backend, with a message text fit for the log.
struct BackendError {
    BackendErrorCode Code = BackendErrorCode::ServiceError;
    std::string Message;
};

// The answer of a call that has no other content than success.
struct BackendDone {};

template <class T>
struct BackendResult {
    std::optional<BackendError> Error;
    T Value{};

    bool Ok() const { return !Error.has_value(); }

    static BackendResult Success(T value) { return BackendResult{std::nullopt, std::move(value)}; }
    static BackendResult Failure(BackendError error) {
        return BackendResult{std::move(error), T{}};
    }
    static BackendResult Failure(BackendErrorCode code, std::string message) {
        return Failure(BackendError{code, std::move(message)});
    }
};

using UserDataMap = std::map<std::string, std::string>;     // user-data key -> value text
using StatisticsMap = std::map<std::string, std::int32_t>;  // statistic name -> value

struct DeviceLoginRequest {
    std::string TitleId;
    std::string DeviceId;
    bool CreateAccount = true;  // false: an unknown device fails with NotFound
};

struct LoginAnswer {
    std::string AccountId;
    bool NewlyCreated = false;
    std::string SessionTicket;  // kept by the client; never log it
};

struct RealtimeTokenAnswer {
    std::string Token;
};

// The public face of an account: what leaderboards and friends lists show of it too.
struct AccountProfile {
    std::string AccountId;
    std::string DisplayName;
    std::string AvatarUrl;
};

// The combined account read: profile, user data and statistics in one answer.
struct AccountInfo {
    AccountProfile Profile;
    UserDataMap UserData;
    StatisticsMap Statistics;
};

struct UserDataRequest {
    std::string AccountId;
    std::vector<std::string> Keys;  // empty: every key
};

struct StatisticUpdate {
    std::string Name;
    std::int32_t Value = 0;
};

struct DisplayNameAnswer {
    std::string DisplayName;  // as stored, which may differ from what was sent
};

// Positions count from 0 for the best player.
struct LeaderboardEntry {
    std::int32_t Position = 0;
    std::int32_t Value = 0;  // the ranked statistic; an account without it counts as 0
    AccountProfile Profile;
    StatisticsMap Statistics;
};

struct LeaderboardAnswer {
    std::vector<LeaderboardEntry> Entries;  // best first
};

struct LeaderboardRequest {
    std::string StatisticName;
    std::int32_t StartPosition = 0;
    std::int32_t MaxResults = 100;  // 1 to 100
};

// With MaxResults = 1 the only entry is the player's own.
struct LeaderboardAroundPlayerRequest {
    std::string AccountId;  // empty: the session's account
    std::string StatisticName;
    std::int32_t MaxResults = 1;  // 1 to 100
};

struct FriendsRequest {
    bool IncludeSocialFriends = true;
};

struct FriendEntry {
    AccountProfile Profile;
    std::optional<std::chrono::system_clock::time_point> LastLogin;
};

struct FriendsAnswer {
    std::vector<FriendEntry> Friends;
};

}  // namespace AccountRules
