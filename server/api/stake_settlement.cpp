#include "server/api/stake_settlement.h"

#include <boost/asio/post.hpp>

namespace Server {

using namespace AccountRules;

namespace {

// A store that fails (a full disk) must still answer the match.
template <class T, class Work>
BackendResult<T> Guarded(Work work) {
    try {
        return work();
    } catch (const std::exception& e) {
        return BackendResult<T>::Failure(BackendErrorCode::ServiceError,
                                         std::string("The wallet failed: ") + e.what());
    }
}

}  // namespace

StakeSettlement::StakeSettlement(std::shared_ptr<WalletService> wallet,
                                 boost::asio::any_io_executor workers)
    : _wallet(std::move(wallet)), _workers(std::move(workers)) {}

void StakeSettlement::HoldStakes(std::string matchId, std::string accountA, std::string accountB,
                                 std::int64_t stake, Done<HoldAnswer> done, std::string ruleId) {
    boost::asio::post(_workers, [wallet = _wallet, matchId = std::move(matchId),
                                 accountA = std::move(accountA), accountB = std::move(accountB),
                                 stake, done = std::move(done), ruleId = std::move(ruleId)] {
        auto result = Guarded<HoldAnswer>(
            [&] { return wallet->HoldStakes(matchId, accountA, accountB, stake, ruleId); });
        if (done) done(result);
    });
}

void StakeSettlement::Settle(std::string matchId, std::string winner, std::string reason,
                             Done<SettleAnswer> done) {
    boost::asio::post(_workers, [wallet = _wallet, matchId = std::move(matchId),
                                 winner = std::move(winner), reason = std::move(reason),
                                 done = std::move(done)] {
        auto result =
            Guarded<SettleAnswer>([&] { return wallet->Settle(matchId, winner, reason); });
        if (done) done(result);
    });
}

}  // namespace Server
