#include "economy/coin_shop.h"

#include <cmath>
#include <limits>

#include "account/auth_manager.h"
#include "platform/backend/backend_access.h"
#include "platform/services/log.h"
#include "sound/audio_manager.h"
#include "screens/alert_dialog.h"
#include "screens/shared_ui_manager.h"

namespace {
std::shared_ptr<CoinStore>& StoreSlot() {
    static std::shared_ptr<CoinStore> store = std::make_shared<TestCoinStore>();
    return store;
}
}  // namespace

void TestCoinStore::Purchase(const Model::ICoinItem& item, Completion done) {
    ++_purchases;
    Platform::Log("Test store: \"" + item.Name() + "\" granted without payment");
    // The server's test store accepts tokens of this form, each once.
    if (done) done(true, {}, "test-store:" + Model::Player::NewRequestId());
}

void CoinShop::ConfirmPurchase(const std::string& title, const std::string& what,
                               const std::string& price, const std::string& confirmCaption,
                               std::function<void()> buy) {
    auto dialog = Shared::UIManager::AlertDialog();
    if (!dialog) {
        Platform::LogWarning("CoinShop: no dialog to confirm a purchase with; buying at once");
        if (buy) buy();
        return;
    }
    if (dialog->Showing()) return;  // one question at a time
    Shared::UI::AlertDialog::ViewModel model;
    model.Title = title;
    model.Message = what + " for " + price + ".";
    if (Store() && Store()->IsTestStore()) model.Message += std::string(" ") + TEST_PURCHASE_NOTE;
    model.Buttons.push_back({CANCEL, nullptr});
    model.Buttons.push_back({confirmCaption, std::move(buy)});
    dialog->SetMViewModel(std::move(model));
    dialog->Show(true, nullptr);
}

Model::PlayerPtr CoinShop::Player() {
    return Auth::AuthManager::Player();
}

std::int32_t CoinShop::Coins() {
    const auto& player = Auth::AuthManager::Player();
    return player ? player->Coins() : 0;
}

std::int32_t CoinShop::PackCoins(const Model::ICoinItem& item) {
    const double value = std::trunc(double(item.Value()));
    if (!(value > 0)) return 0;  // also catches NaN
    if (value >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(value);
}

const std::shared_ptr<CoinStore>& CoinShop::Store() {
    return StoreSlot();
}

void CoinShop::SetStore(std::shared_ptr<CoinStore> store) {
    StoreSlot() = std::move(store);
}

void CoinShop::BuyCoins(std::shared_ptr<Model::ICoinItem> item, BuyCompletion completion) {
    auto fail = [&](const std::string& why) {
        _lastError = why;
        Platform::LogWarning("Coin purchase failed: " + why);
        if (completion) completion->Invoke(item, false);
    };
    if (!item) return fail("no pack");
    if (!Player()) return fail(NO_PLAYER);
    auto store = Store();
    if (!store) return fail(STORE_UNAVAILABLE);
    _lastError.clear();
    store->Purchase(*item, [item, completion](bool paid, const std::string& error,
                                              const std::string& purchaseToken) {
        // The player may have logged out while the store was busy: credit whoever is
        // current now, or nobody.
        auto player = Player();
        if (!paid || !player) {
            _lastError = !paid ? (error.empty() ? STORE_UNAVAILABLE : error) : NO_PLAYER;
            Platform::LogWarning("Coin purchase failed: " + _lastError);
            if (completion) completion->Invoke(item, false);
            return;
        }
        if (Model::Player::ServerOwnsWallet()) {
            // The server pays from its own catalogue, once per purchase token.
            Platform::GameBackend().BuyCoinPack(
                item->Id(), purchaseToken, Model::Player::NewRequestId(),
                [item, completion, player](const Platform::BackendResult<Platform::CoinsAnswer>& result) {
                    if (result.Ok()) {
                        player->ShowBalance(result.Value.Balance);
                        if (auto audio = AudioManager::Instance()) audio->PlayCoinSound();
                    } else {
                        _lastError = result.Error->Message;
                        Platform::LogWarning("Coin purchase not paid: " + _lastError);
                    }
                    if (completion) completion->Invoke(item, result.Ok());
                });
            return;
        }
        player->AddCoins(PackCoins(*item), MakeTask<bool>([item, completion](bool ok) {
                             if (completion) completion->Invoke(item, ok);
                         }));
    });
}
