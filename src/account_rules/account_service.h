#pragma once
// The account rules of the game backend, one implementation for the server's HTTP API and
// the game's in-process backend: device login with account creation, session tickets and
// their expiry, the realtime token, access rights (an account reads and writes only its own
// data), validation, the user-data merge, statistics in order, leaderboards and friends.
// Everything stored goes through an AccountStore. The coins themselves are WalletService's.
//
// Every call but the login names the session ticket it was made with; a call that fails
// leaves the store as it was. Thread-safe (the store is, and the service's own state is one
// atomic counter), so the server's threads and the realtime service call it at once.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account_rules/account_records.h"
#include "account_rules/account_store.h"
#include "account_rules/secrets.h"

namespace AccountRules {

struct AccountServiceSettings {
    std::chrono::seconds SessionLifetime = std::chrono::hours(24);
    // Long enough to connect after a login, short enough that a leaked token soon dies.
    std::chrono::seconds RealtimeTokenLifetime = std::chrono::minutes(10);
    // Every new account starts at 0 on these leaderboards.
    std::vector<std::string> RankedStatistics = {"Experience"};
    // Every this many logins, expired sessions and tokens are swept from the store.
    std::uint64_t SweepEveryLogins = 1000;
    // On: coins and the match statistics belong to the server (WalletService moves them, a
    // client write is refused with ServerOwned, "Coins" reads as the wallet's balance) and a
    // new account starts with StartingCoins. Off (the game's in-process stand-in): they are
    // plain user data and statistics that the client writes, as before there was a wallet.
    bool ServerOwnedWallet = true;
    std::int64_t StartingCoins = 1000;
};

class AccountService {
public:
    using ClockSource = std::function<Clock::time_point()>;
    using IdSource = std::function<std::string()>;

    // `newAccountId` defaults to 16 random upper-case hex digits.
    explicit AccountService(std::shared_ptr<AccountStore> store,
                            AccountServiceSettings settings = {},
                            RandomSource random = OperatingSystemRandom(),
                            ClockSource clock = [] { return Clock::now(); },
                            IdSource newAccountId = nullptr);

    BackendResult<LoginAnswer> LoginWithDevice(const DeviceLoginRequest& request);
    // The account id of a live session, or NotLoggedIn.
    BackendResult<std::string> Authenticate(const std::string& ticket);

    // Ends the ticket's session and the account's realtime token; the ticket answers
    // NotLoggedIn from then on (other sessions of the account stay).
    BackendResult<BackendDone> LogOut(const std::string& ticket);
    BackendResult<RealtimeTokenAnswer> GetRealtimeToken(const std::string& ticket,
                                                        const std::string& applicationId);
    BackendResult<AccountInfo> GetAccountInfo(const std::string& ticket,
                                              const std::string& accountId);
    BackendResult<UserDataMap> GetUserData(const std::string& ticket,
                                           const UserDataRequest& request);
    BackendResult<BackendDone> UpdateUserData(const std::string& ticket, const UserDataMap& data);
    BackendResult<BackendDone> UpdateStatistics(const std::string& ticket,
                                                const std::vector<StatisticUpdate>& updates);
    BackendResult<DisplayNameAnswer> UpdateDisplayName(const std::string& ticket,
                                                       const std::string& displayName);
    BackendResult<BackendDone> UpdateAvatarUrl(const std::string& ticket,
                                               const std::string& avatarUrl);
    BackendResult<LeaderboardAnswer> GetLeaderboard(const std::string& ticket,
                                                    const LeaderboardRequest& request);
    BackendResult<LeaderboardAnswer> GetLeaderboardAroundPlayer(
        const std::string& ticket, const LeaderboardAroundPlayerRequest& request);
    BackendResult<FriendsAnswer> GetFriends(const std::string& ticket,
                                            const FriendsRequest& request);

    // For the realtime service: whether `token` is the live realtime token of the account
    // (issued by GetRealtimeToken, not yet expired and not replaced by a newer one).
    bool CheckRealtimeToken(const std::string& accountId, const std::string& token);
    // The account's display name (empty when it has none); none for an unknown account.
    std::optional<std::string> DisplayNameOf(const std::string& accountId);

    AccountStore& Store() { return *_store; }

private:
    // With a server-owned wallet, "Coins" in the user data is the balance.
    void ShowBalance(StoredAccount& account) const;

    std::shared_ptr<AccountStore> _store;
    AccountServiceSettings _settings;
    RandomSource _random;
    ClockSource _clock;
    IdSource _newAccountId;
    std::atomic<std::uint64_t> _logins{0};
};

}  // namespace AccountRules
