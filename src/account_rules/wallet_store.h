#pragma once
// The store's side of the wallet: one transaction at a time over balances, the ledger,
// request ids, the per-account values of the wallet's rules, stake holds and the statistics
// the server computes. The wallet's rules (WalletService) are written once over this
// interface; the in-memory store and the server's SQLite store implement it.
//
// A transaction is all or nothing: when the work throws (a WalletRefusal or anything else)
// nothing it wrote stays, and the exception goes on to the caller. Transactions never
// overlap, so two of them cannot spend the same coins.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account_rules/account_records.h"
#include "account_rules/wallet_records.h"

namespace AccountRules {

// Thrown inside a transaction to refuse the call: everything written so far is undone and the
// call answers this error.
struct WalletRefusal {
    BackendError Error;
};

// A balance stays below this, so every balance fits the game's 32-bit coin count.
inline constexpr std::int64_t MAX_BALANCE = 2'147'483'647;

class WalletTransaction {
public:
    virtual ~WalletTransaction() = default;

    // Names the accounts the transaction is about to touch, before it touches any of them: a
    // store that locks per account takes them in one fixed order, so two transactions naming
    // them in opposite orders cannot deadlock. Stores that run one transaction at a time
    // have nothing to do.
    virtual void LockAccounts(const std::vector<std::string>& accountIds) { (void)accountIds; }

    virtual bool HasAccount(const std::string& accountId) = 0;
    // 0 for an account that has never held coins.
    virtual std::int64_t Balance(const std::string& accountId) = 0;
    // Adds `change` to the balance and writes its ledger row; returns the balance after.
    // Throws WalletRefusal (NotEnoughCoins) when the balance would go below 0, and
    // (InvalidRequest) above MAX_BALANCE.
    virtual std::int64_t Move(const std::string& accountId, std::int64_t change,
                              std::string_view cause, std::string_view reference,
                              Clock::time_point time) = 0;

    // Small texts kept per account under a kind and a key: the answers of request ids, and
    // the values the wallet's rules carry from call to call (the daily series, counters).
    // Put replaces.
    virtual std::optional<std::string> Get(const std::string& accountId, std::string_view kind,
                                           std::string_view key) = 0;
    virtual void Put(const std::string& accountId, std::string_view kind, std::string_view key,
                     std::string_view value) = 0;

    // Records a store's purchase token as paid to the account. A token pays once whichever
    // account brings it: false, and nothing recorded, when any account's purchase used it.
    virtual bool RecordPurchaseToken(const std::string& accountId, std::string_view token,
                                     std::int32_t productId) = 0;

    virtual std::optional<StakeHold> FindHold(const std::string& matchId) = 0;
    // Inserts, or replaces the hold of the same match id.
    virtual void PutHold(const StakeHold& hold) = 0;
    // The holds of refereed matches (both accounts set) still in HoldState::Held.
    virtual std::vector<StakeHold> OpenMatchHolds() = 0;

    // Adds to a statistic (written as the account's own), staying in the 32-bit range.
    virtual void AddStatistic(const std::string& accountId, std::string_view name,
                              std::int32_t delta) = 0;
};

}  // namespace AccountRules
