#pragma once
// The realtime service's stakes through the server's wallet (server/api/stake_settlement.h).
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "server/api/stake_settlement.h"
#include "server/realtime/match_settlement.h"

namespace Server {

// The realtime service's stakes through the wallet: its answers carry both balances. Both
// calls run on the database threads, so a match's settlement waits for its hold to finish
// (a player may leave the moment the match starts).
class WalletMatchSettlement : public IMatchSettlement {
public:
    explicit WalletMatchSettlement(std::shared_ptr<StakeSettlement> stakes) : _stakes(std::move(stakes)) {}

    void HoldStakes(const std::string& matchId, const std::string& accountA, const std::string& accountB,
                    std::int64_t stake, const std::string& variant, SettlementDone done) override {
        {
            std::lock_guard lock(_lock);
            _matches[matchId] = {{accountA, accountB}, true, {}};
        }
        _stakes->HoldStakes(
            matchId, accountA, accountB, stake,
            [this, matchId, accountA, accountB, done](const AccountRules::BackendResult<AccountRules::HoldAnswer>& answer) {
                SettlementOutcome outcome;
                outcome.Ok = answer.Ok();
                if (answer.Error) outcome.Message = answer.Error->Message;
                if (outcome.Ok) outcome.Balances = {{accountA, answer.Value.BalanceA}, {accountB, answer.Value.BalanceB}};
                done(outcome);
                std::function<void()> waiting;
                {
                    std::lock_guard lock(_lock);
                    auto& match = _matches[matchId];
                    match.Holding = false;
                    waiting = std::move(match.WaitingSettle);
                }
                if (waiting) waiting();
            },
            variant);
    }
    void Settle(const std::string& matchId, const std::string& winner, const std::string& reason,
                SettlementDone done) override {
        std::unique_lock lock(_lock);
        auto found = _matches.find(matchId);
        if (found != _matches.end() && found->second.Holding) {
            found->second.WaitingSettle = [this, matchId, winner, reason, done] { Settle(matchId, winner, reason, done); };
            return;
        }
        std::pair<std::string, std::string> players;
        if (found != _matches.end()) {
            players = found->second.Players;
            _matches.erase(found);
        }
        lock.unlock();
        _stakes->Settle(matchId, winner, reason,
                        [done, players](const AccountRules::BackendResult<AccountRules::SettleAnswer>& answer) {
                            SettlementOutcome outcome;
                            outcome.Ok = answer.Ok();
                            if (answer.Error) outcome.Message = answer.Error->Message;
                            if (outcome.Ok) {
                                if (!answer.Value.Winner.empty()) outcome.CoinsMoved = answer.Value.Paid;
                                if (!players.first.empty())
                                    outcome.Balances = {{players.first, answer.Value.BalanceA},
                                                        {players.second, answer.Value.BalanceB}};
                            }
                            done(outcome);
                        });
    }

private:
    struct Match {
        std::pair<std::string, std::string> Players;  // accounts A, B
        bool Holding = false;                         // the hold has not finished yet
        std::function<void()> WaitingSettle;          // a settlement asked for meanwhile
    };
    std::shared_ptr<StakeSettlement> _stakes;
    std::mutex _lock;
    std::map<std::string, Match> _matches;
};

}  // namespace Server
