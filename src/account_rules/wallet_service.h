#pragma once
// The server-owned wallet: every coin an account gains or spends is decided here, in one
// store transaction with its ledger row. Callers are the server's HTTP API (after it has
// checked the session), the refereed online matches (HoldStakes, Settle) and the game's
// in-process backend.
//
// Calls a client makes carry a request id (1 to 64 printable ASCII characters): a repeat of
// an id that the account has used for the same call answers what the first did and changes
// nothing. Refused calls change nothing. Thread-safe (the store is).
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "account_rules/account_records.h"
#include "account_rules/account_store.h"
#include "account_rules/secrets.h"
#include "account_rules/wallet_records.h"

class Rule;

namespace AccountRules {

struct WalletSettings {
    std::int64_t StartingCoins = 1000;  // a new account's balance
    std::vector<std::int64_t> DailyRewards;  // empty: DefaultDailyRewards()
    std::int64_t RewardedVideoCoins = 300;
    // The house video's length; completion is paid no sooner.
    std::chrono::seconds RewardedVideoLength{5};
    int RewardedVideosPerDay = 10;
    std::chrono::seconds RewardTokenLifetime = std::chrono::minutes(30);
    // The test store's catalogue, product id -> coins (assets/CoinsItemsScriptable.json).
    std::map<std::int32_t, std::int64_t> CoinPacks = {
        {1, 1000}, {2, 5000}, {3, 12000}, {4, 30000}, {5, 100000}};
    // The stakes a match against the computer may be played for: the room groups' stakes
    // (assets/GameRoomGroupsInfoScriptable.json).
    std::vector<std::int64_t> ComputerStakes = {100, 500, 2000, 10000, 50000};
    // What wins against the computer may add to a balance in one day (UTC), beyond the
    // player's own half of the stake, which a win always returns.
    std::int64_t ComputerWinningsPerDay = 20000;
    std::int32_t ExperiencePerGame = 100;  // won: +, lost: -
    std::size_t WalletEntries = 20;          // ledger rows in a wallet read
    std::size_t MaxMovesPerMatch = 2000;
};

// Whether a purchase token of the store is genuine for this product. The test store accepts
// tokens that begin with "test-store:"; a real store's check implements this later.
class PurchaseVerifier {
public:
    virtual ~PurchaseVerifier() = default;
    virtual bool Verify(const std::string& accountId, std::int32_t productId,
                        const std::string& purchaseToken) = 0;
};
std::shared_ptr<PurchaseVerifier> TestStoreVerifier();

class WalletService {
public:
    using ClockSource = std::function<Clock::time_point()>;
    // The variant of a rule id, or null for an unknown id.
    using RuleSource = std::function<const ::Rule*(const std::string& ruleId)>;

    WalletService(std::shared_ptr<AccountStore> store, WalletSettings settings, RuleSource rules,
                  std::shared_ptr<PurchaseVerifier> purchases = TestStoreVerifier(),
                  RandomSource random = OperatingSystemRandom(),
                  ClockSource clock = [] { return Clock::now(); });

    const WalletSettings& Settings() const { return _settings; }

    BackendResult<WalletAnswer> GetWallet(const std::string& accountId);

    BackendResult<DailyRewardStatus> GetDailyReward(const std::string& accountId);
    BackendResult<DailyRewardAnswer> CollectDailyReward(const std::string& accountId,
                                                        const std::string& requestId);

    BackendResult<RewardedVideoTicket> StartRewardedVideo(const std::string& accountId,
                                                          const std::string& requestId);
    BackendResult<CoinsAnswer> CompleteRewardedVideo(const std::string& accountId,
                                                     const std::string& rewardToken,
                                                     const std::string& requestId);

    BackendResult<CoinsAnswer> BuyCoinPack(const std::string& accountId, std::int32_t productId,
                                           const std::string& purchaseToken,
                                           const std::string& requestId);

    // Takes half the stake and opens the match; the answer names it.
    BackendResult<ComputerMatchTicket> OpenComputerMatch(const std::string& accountId,
                                                         const std::string& ruleId,
                                                         std::int64_t stake,
                                                         const std::string& requestId);
    // Replays the moves from the variant's start; a legal list that ends as claimed settles
    // the match (a win pays the whole stake, within the day's cap). Once per match: a repeat
    // answers the first settlement.
    BackendResult<ComputerMatchAnswer> FinishComputerMatch(const std::string& accountId,
                                                           const ComputerMatchResult& result);

    // Refereed online matches ------------------------------------------------------------
    // Takes half of `stake` from each account in one transaction; refused (NotEnoughCoins,
    // naming the account) when either cannot pay, and then neither pays. Once per match id:
    // a repeat with the same accounts and stake answers the first hold. With the match's
    // variant (`ruleId`), its settlement also rates both players (Glicko-2, per variant).
    BackendResult<HoldAnswer> HoldStakes(const std::string& matchId, const std::string& accountA,
                                         const std::string& accountB, std::int64_t stake,
                                         const std::string& ruleId = "");
    // Pays the winner the whole stake, or each half of it back on a draw (empty winner), and
    // counts the match in both accounts' statistics (with a variant, the rating statistic
    // RatingStatistic(ruleId) too). A repeat with the same winner answers the
    // first settlement; another winner is refused (AlreadyDone).
    BackendResult<SettleAnswer> Settle(const std::string& matchId, const std::string& winner,
                                       const std::string& reason);
    // Refunds every hold still open (the matches a stopped server could not finish), each in
    // its ledger as LedgerCause::StakeRefund with the match id. Run once at start.
    std::vector<RefundedHold> RefundOpenHolds(const std::string& reason);

private:
    const std::vector<std::int64_t>& DailyRewards() const;
    // Runs the work in one store transaction; a WalletRefusal becomes the failed result.
    template <class T, class Work>
    BackendResult<T> Transact(Work work);

    std::shared_ptr<AccountStore> _store;
    WalletSettings _settings;
    RuleSource _rules;
    std::shared_ptr<PurchaseVerifier> _purchases;
    RandomSource _random;
    ClockSource _clock;
};

// The statistic that ranks a variant's Glicko-2 ratings ("Rating_international").
std::string RatingStatistic(const std::string& ruleId);

// Replays a match against the computer from the variant's start position (Black moves
// first). None when every move is legal and the match ends as claimed (a win: the computer
// is to move and has no move left); otherwise what is wrong.
std::optional<std::string> CheckComputerMatch(const ::Rule& rule,
                                              const ComputerMatchResult& result);

}  // namespace AccountRules
