#include "economy/stake_refund_notice.h"

#include <algorithm>
#include <string>

#include "account/auth_manager.h"
#include "platform/backend/backend_access.h"
#include "platform/services/log.h"
#include "screens/alert_dialog.h"
#include "screens/shared_ui_manager.h"
#include "shell/pref_manager.h"

void TellOfRefundedStakes() {
    if (!Auth::AuthManager::Player() || !Model::Player::ServerOwnsWallet()) return;
    Platform::GameBackend().GetWallet([](const Platform::BackendResult<Platform::WalletAnswer>&
                                             result) {
        if (!result.Ok()) {
            Platform::LogWarning("The wallet could not be read: " + result.Error->Message);
            return;
        }
        // Ledger ids outgrow 32 bits only after billions of rows; the preference is kept as text.
        const std::string shown = PrefManager::GetString(PrefKeys::LAST_STAKE_REFUND_SHOWN, "0");
        const std::int64_t last = std::strtoll(shown.c_str(), nullptr, 10);
        std::int64_t newest = last, coins = 0;
        int matches = 0;
        for (const Platform::LedgerEntry& entry : result.Value.Entries)
            if (entry.Cause == AccountRules::LedgerCause::StakeRefund && entry.Id > last) {
                newest = std::max(newest, entry.Id);
                coins += entry.Change;
                ++matches;
            }
        if (matches == 0) return;
        PrefManager::SetString(PrefKeys::LAST_STAKE_REFUND_SHOWN, std::to_string(newest));
        if (const Model::PlayerPtr& player = Auth::AuthManager::Player())
            player->ShowBalance(result.Value.Balance);
        auto dialog = Shared::UIManager::AlertDialog();
        if (!dialog || dialog->Showing()) return;
        Shared::UI::AlertDialog::ViewModel model;
        model.Title = "Stake returned";
        model.Message = (matches == 1 ? std::string("A match") : std::to_string(matches) + " matches") +
                        " the server could not finish: " + std::to_string(coins) +
                        " coins came back to you.";
        model.Buttons.push_back({"OK", nullptr});
        dialog->SetMViewModel(std::move(model));
        dialog->Show(true, nullptr);
    });
}

