#pragma once
// Coin purchases. A real build pays for a pack through the phone's app store; this build
// has none, so purchases go through a CoinStore service and the default one is the
// TestCoinStore, which approves every purchase without payment (and says so in the log).
// With no store set, every purchase fails and the coin store shows "Store unavailable".
//
// CoinShop also answers what the store and the menus ask of the current player: its coins
// and the player itself. It sits in the economy rather than in the resource manager because
// crediting coins needs the account, which already stands on the content library.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "account/player.h"
#include "game_data/economy/coin_item.h"
#include "shell/task_action.h"

// Takes the payment for one pack. The answer may come later, on the main thread.
class CoinStore {
public:
    // `purchaseToken` proves a paid purchase to the server's wallet (which checks it with the
    // store and pays each token once).
    using Completion = std::function<void(bool paid, const std::string& error,
                                          const std::string& purchaseToken)>;
    virtual ~CoinStore() = default;
    virtual void Purchase(const Model::ICoinItem& item, Completion done) = 0;
    // The price as the store shows it ("0,99 €"), of a pack and of removing the adverts.
    virtual std::string PriceOf(const Model::ICoinItem& item) const = 0;
    virtual std::string RemoveAdsPrice() const = 0;
    // A store that takes no payment (its purchases say so before they are made).
    virtual bool IsTestStore() const { return false; }
};

// Approves every purchase at once, free of charge: for desktop builds and tests only.
class TestCoinStore : public CoinStore {
public:
    void Purchase(const Model::ICoinItem& item, Completion done) override;
    std::string PriceOf(const Model::ICoinItem&) const override { return "free"; }
    std::string RemoveAdsPrice() const override { return "free"; }
    bool IsTestStore() const override { return true; }
    int Purchases() const { return _purchases; }

private:
    int _purchases = 0;
};

class CoinShop {
public:
    CoinShop() = delete;

    static constexpr const char* STORE_UNAVAILABLE = "Store unavailable";
    static constexpr const char* NO_PLAYER = "Not logged in";

    // The current player (Auth::AuthManager::Player()), and its coins (0 without one).
    static Model::PlayerPtr Player();
    static std::int32_t Coins();

    // The coins of a pack: its value with the fraction dropped (toward zero), 0 for a value
    // that is not a number or below zero, and at most the largest 32-bit balance.
    static std::int32_t PackCoins(const Model::ICoinItem& item);

    // Pays through the store, then credits the pack's coins to the current player
    // (AddCoins: the coin sound and the backend write) and completes with the item and
    // AddCoins' success flag. Completes with false, crediting nothing, when no player is
    // logged in, no store is set or the store refuses; `error` then says why.
    using BuyCompletion = TaskActionPtr<std::shared_ptr<Model::ICoinItem>, bool>;
    static void BuyCoins(std::shared_ptr<Model::ICoinItem> item, BuyCompletion completion);
    // Why the last BuyCoins that failed before crediting failed; empty after a success.
    static const std::string& LastError() { return _lastError; }

    // The store purchases go through; a TestCoinStore until set. Null: no store.
    static const std::shared_ptr<CoinStore>& Store();
    static void SetStore(std::shared_ptr<CoinStore> store);

    // Asks before a purchase, with its price: `title` ("Buy Coin Stack?"), then `what` and the
    // price ("5000 coins for free."), and with a test store TEST_PURCHASE_NOTE. `buy` runs on
    // the confirming button only. Without the shared dialog it buys at once (with a warning).
    static constexpr const char* TEST_PURCHASE_NOTE = "Test purchase: no payment is taken.";
    static constexpr const char* CANCEL = "Cancel";
    static void ConfirmPurchase(const std::string& title, const std::string& what,
                                const std::string& price, const std::string& confirmCaption,
                                std::function<void()> buy);

private:
    static inline std::string _lastError;
};
