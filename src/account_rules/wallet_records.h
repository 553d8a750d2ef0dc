#pragma once
// The records of the server-owned wallet: balances, the ledger, and the answers of the calls
// that move coins (daily reward, rewarded video, coin packs, matches against the computer,
// stakes of refereed matches). Plain values; the server's API maps them onto JSON and the
// game's backend client speaks them too.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AccountRules {

using Clock = std::chrono::system_clock;

// The user-data key that shows the wallet's balance: read like any key, never written by a
// client.
inline constexpr const char* COINS_KEY = "Coins";
// What the server computes from the results it decides (the match statistics, and each
// variant's rating "Rating_<rule id>"); a client write of them is refused.
bool IsServerOwnedUserDataKey(std::string_view key);
bool IsServerOwnedStatistic(std::string_view name);

// Why coins moved: the ledger's cause column.
namespace LedgerCause {
inline constexpr const char* Migration = "migration";        // the balance a file held before
inline constexpr const char* Welcome = "welcome";            // a new account's first coins
inline constexpr const char* DailyReward = "daily_reward";
inline constexpr const char* RewardedVideo = "rewarded_video";
inline constexpr const char* CoinPack = "coin_pack";
inline constexpr const char* ComputerStake = "computer_stake";
inline constexpr const char* ComputerWin = "computer_win";
inline constexpr const char* MatchStake = "match_stake";
inline constexpr const char* MatchWin = "match_win";
inline constexpr const char* MatchDraw = "match_draw";
inline constexpr const char* StakeRefund = "stake_refund";  // a match the server could not finish
}  // namespace LedgerCause

// One coin change of one account; the account's balance after it is part of the row, so the
// ledger can be checked line by line.
struct LedgerEntry {
    std::int64_t Id = 0;  // grows with every row: newer rows have larger ids
    std::int64_t Change = 0;
    std::int64_t BalanceAfter = 0;
    std::string Cause;
    std::string Reference;  // the match id, product id, day of the series, ...
    Clock::time_point Time;
};

struct WalletAnswer {
    std::int64_t Balance = 0;
    std::vector<LedgerEntry> Entries;  // newest first
};

// The answer of a call that pays or takes coins. A repeated request (the same request id)
// answers what the first one did, with Repeated set, and moves nothing.
struct CoinsAnswer {
    std::int64_t Change = 0;  // what this call moved (negative: taken)
    std::int64_t Balance = 0;  // the balance after it
    bool Repeated = false;
};

// The daily reward as the server sees it now.
struct DailyRewardStatus {
    std::int32_t Day = 1;  // the day that is due, 1..N; 0 is the rest day after the series
    bool Collectable = false;
    std::int32_t LastCollectedDay = 0;  // 0: nothing collected in this series
    std::vector<std::int64_t> Rewards;  // the coins of days 1..N
};

struct DailyRewardAnswer {
    std::int32_t Day = 0;
    CoinsAnswer Coins;
};

struct RewardedVideoTicket {
    std::string RewardToken;  // shown once; the server keeps only its digest
    std::int64_t Coins = 0;
    std::chrono::seconds VideoLength{0};
    Clock::time_point EarliestCompletion;
    bool Repeated = false;
};

struct ComputerMatchTicket {
    std::string MatchId;
    std::int64_t Stake = 0;  // the whole stake: the player pays half, a win pays it all
    CoinsAnswer Coins;
};

// Drawn: by the variant's draw rules (repetition, the quiet-move count, an ending's limit),
// which the replay checks; it gives the player's half of the stake back.
enum class ClaimedOutcome { Won, Lost, Drawn };

// A match against the computer as the device reports it: its own colour and every move of
// both sides in the notation ("32-28", "26x37x48"), Black's first.
struct ComputerMatchResult {
    std::string MatchId;
    ClaimedOutcome Outcome = ClaimedOutcome::Lost;
    bool PlayerIsWhite = false;
    std::vector<std::string> Moves;
    // Moves the player took back during the match: a win with any pays no winnings (the
    // player's half of the stake comes back).
    int Takebacks = 0;
};

struct ComputerMatchAnswer {
    ClaimedOutcome Outcome = ClaimedOutcome::Lost;
    std::int64_t Paid = 0;  // less than the stake when the day's cap was reached
    std::int64_t Balance = 0;
    bool Repeated = false;
};

// A refereed match's stakes, as the store keeps them.
enum class HoldState { Held, Settled, Refunded };

struct StakeHold {
    std::string MatchId;
    std::string AccountA;
    std::string AccountB;  // empty: a match against the computer
    std::string RuleId;    // the variant of a match against the computer
    std::int64_t Stake = 0;  // the whole stake; each player paid half
    HoldState State = HoldState::Held;
    std::string Winner;  // empty: a draw, or not settled
    std::string Reason;
    Clock::time_point OpenedAt;
};

struct HoldAnswer {
    std::int64_t BalanceA = 0;
    std::int64_t BalanceB = 0;
    bool Repeated = false;
};

struct SettleAnswer {
    std::string Winner;  // empty: a draw
    std::int64_t Paid = 0;  // to the winner, or to each on a draw
    std::int64_t BalanceA = 0;
    std::int64_t BalanceB = 0;
    bool Repeated = false;
};

// A match refunded at a server start.
struct RefundedHold {
    std::string MatchId;
    std::string AccountA;
    std::string AccountB;
    std::int64_t EachGot = 0;
};

}  // namespace AccountRules
