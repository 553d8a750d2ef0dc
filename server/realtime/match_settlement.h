#pragma once
// The coins of a refereed match: the realtime service holds both halves of the stake when a
// match is set up and pays them out at its result, through this interface. The service
// works without one (no coins move on the server).
//
// Implementations may complete on any thread (a database pool); the service takes its own
// lock in the completion. Each completion is called exactly once.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace Server {

struct SettlementOutcome {
    bool Ok = false;       // false: refused (a player cannot pay, the store failed, ...)
    std::string Message;   // why, for a refusal
    std::int64_t CoinsMoved = 0;             // the coins paid out (0 for a hold or a refusal)
    std::map<std::string, std::int64_t> Balances;  // account id -> coins after the change
};
using SettlementDone = std::function<void(const SettlementOutcome&)>;

class IMatchSettlement {
public:
    virtual ~IMatchSettlement() = default;
    // Takes stake / 2 from each account, both or neither (stake is the whole stake). Refused
    // when either cannot pay. The match id is unique; a repeated hold of the same id changes
    // nothing the second time. variant: the match's rule id (for ratings).
    virtual void HoldStakes(const std::string& matchId, const std::string& accountA, const std::string& accountB,
                            std::int64_t stake, const std::string& variant, SettlementDone done) = 0;
    // Pays the held stake to the winner, or back to both halves when the winner is empty (a
    // draw, or a match that cannot be decided). reason is the result's name ("timeUp", ...).
    virtual void Settle(const std::string& matchId, const std::string& winnerAccount, const std::string& reason,
                        SettlementDone done) = 0;
};

// Balances kept in memory, for tests and for a server run without a wallet of its own.
// Thread-safe; completes at once, on the caller's thread.
class MemoryMatchSettlement : public IMatchSettlement {
public:
    // Every account starts with this many coins.
    explicit MemoryMatchSettlement(std::int64_t startingCoins = 0) : _starting(startingCoins) {}

    void SetBalance(const std::string& account, std::int64_t coins) {
        std::lock_guard lock(_lock);
        _balances[account] = coins;
    }
    std::int64_t Balance(const std::string& account) const {
        std::lock_guard lock(_lock);
        auto found = _balances.find(account);
        return found == _balances.end() ? _starting : found->second;
    }

    void HoldStakes(const std::string& matchId, const std::string& accountA, const std::string& accountB,
                    std::int64_t stake, const std::string&, SettlementDone done) override {
        SettlementOutcome outcome;
        {
            std::lock_guard lock(_lock);
            const std::int64_t half = stake / 2;
            for (const std::string* account : {&accountA, &accountB}) _balances.emplace(*account, _starting);
            if (_held.count(matchId)) {
                outcome.Ok = true;
            } else if (_balances[accountA] < half || _balances[accountB] < half) {
                outcome.Message = "a player cannot pay half of the stake";
            } else {
                _balances[accountA] -= half;
                _balances[accountB] -= half;
                _held[matchId] = {accountA, accountB, half};
                outcome.Ok = true;
            }
            outcome.Balances = {{accountA, _balances[accountA]}, {accountB, _balances[accountB]}};
        }
        done(outcome);
    }

    void Settle(const std::string& matchId, const std::string& winnerAccount, const std::string&,
                SettlementDone done) override {
        SettlementOutcome outcome;
        {
            std::lock_guard lock(_lock);
            auto found = _held.find(matchId);
            if (found == _held.end()) {
                outcome.Message = "no stake is held for this match";
            } else {
                const Held held = found->second;
                _held.erase(found);
                if (winnerAccount.empty()) {
                    _balances[held.A] += held.Half;
                    _balances[held.B] += held.Half;
                } else {
                    _balances[winnerAccount] += 2 * held.Half;
                    outcome.CoinsMoved = 2 * held.Half;
                }
                outcome.Ok = true;
                outcome.Balances = {{held.A, _balances[held.A]}, {held.B, _balances[held.B]}};
            }
        }
        done(outcome);
    }

private:
    struct Held {
        std::string A, B;
        std::int64_t Half = 0;
    };
    const std::int64_t _starting;
    mutable std::mutex _lock;
    std::map<std::string, std::int64_t> _balances;
    std::map<std::string, Held> _held;
};

}  // namespace Server
