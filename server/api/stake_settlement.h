#pragma once
// The stakes of refereed online matches, for the realtime service: the wallet's HoldStakes
// and Settle run on the database threads (never on a network thread or a room's strand), and
// `done` gets their answer there; post it on to the room's strand. A realtime match
// settlement interface wraps this in a few lines.
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "account_rules/wallet_service.h"

namespace Server {

class StakeSettlement {
public:
    template <class T>
    using Done = std::function<void(const AccountRules::BackendResult<T>&)>;

    StakeSettlement(std::shared_ptr<AccountRules::WalletService> wallet,
                    boost::asio::any_io_executor workers);

    // Half of `stake` from each account, both or neither (NotEnoughCoins names the account
    // that cannot pay); once per match id. With the variant's rule id the result also rates
    // both players (the leaderboard "Rating_<rule id>").
    void HoldStakes(std::string matchId, std::string accountA, std::string accountB,
                    std::int64_t stake, Done<AccountRules::HoldAnswer> done,
                    std::string ruleId = {});
    // The whole stake to `winner`, or half back to each when it is empty (a draw); once per
    // match id.
    void Settle(std::string matchId, std::string winner, std::string reason,
                Done<AccountRules::SettleAnswer> done);

private:
    std::shared_ptr<AccountRules::WalletService> _wallet;
    boost::asio::any_io_executor _workers;
};

}  // namespace Server
