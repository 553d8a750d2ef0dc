#pragma once
// The wallet calls of a test double that wraps a real backend client: passed through as
// they are, so a double spells out only the calls it watches or fails.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/backend/backend_client.h"

namespace TestSupport {

template <class Inner = Platform::BackendClient>
class WalletForwarding : public Platform::BackendClient {
public:
    bool ServerOwnsWallet() const override { return _inner->ServerOwnsWallet(); }
    void GetWallet(Platform::BackendCallback<Platform::WalletAnswer> done) override {
        _inner->GetWallet(std::move(done));
    }
    void CollectDailyReward(const std::string& requestId,
                            Platform::BackendCallback<Platform::DailyRewardAnswer> done) override {
        _inner->CollectDailyReward(requestId, std::move(done));
    }
    void StartRewardedVideo(const std::string& requestId,
                            Platform::BackendCallback<Platform::RewardedVideoTicket> done) override {
        _inner->StartRewardedVideo(requestId, std::move(done));
    }
    void CompleteRewardedVideo(const std::string& token, const std::string& requestId,
                               Platform::BackendCallback<Platform::CoinsAnswer> done) override {
        _inner->CompleteRewardedVideo(token, requestId, std::move(done));
    }
    void BuyCoinPack(std::int32_t productId, const std::string& purchaseToken, const std::string& requestId,
                     Platform::BackendCallback<Platform::CoinsAnswer> done) override {
        _inner->BuyCoinPack(productId, purchaseToken, requestId, std::move(done));
    }
    void OpenComputerMatch(const std::string& ruleId, std::int64_t stake, const std::string& requestId,
                           Platform::BackendCallback<Platform::ComputerMatchTicket> done) override {
        _inner->OpenComputerMatch(ruleId, stake, requestId, std::move(done));
    }
    void FinishComputerMatch(const Platform::ComputerMatchResult& result,
                             Platform::BackendCallback<Platform::ComputerMatchAnswer> done) override {
        _inner->FinishComputerMatch(result, std::move(done));
    }

protected:
    explicit WalletForwarding(std::shared_ptr<Inner> inner) : _inner(std::move(inner)) {}

    std::shared_ptr<Inner> _inner;
};

}  // namespace TestSupport
