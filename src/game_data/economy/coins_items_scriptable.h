#pragma once
// The coin pack asset (CoinsItemsScriptable.json), in the order the coin store shows them.
#include <memory>
#include <string>
#include <vector>

#include "game_data/economy/coin_item.h"

namespace Model {

class CoinsItemsScriptable {
public:
    static constexpr const char* DEFAULT_FILE_NAME = "CoinsItemsScriptable";

    using ItemList = std::vector<std::shared_ptr<ICoinItem>>;

    CoinsItemsScriptable() = default;
    explicit CoinsItemsScriptable(ItemList items) : _coinItems(std::move(items)) {}

    // The packs themselves (shared, not copied), in list order; iterating gives the same.
    const ItemList& CoinItems() const { return _coinItems; }
    ItemList::const_iterator begin() const { return _coinItems.begin(); }
    ItemList::const_iterator end() const { return _coinItems.end(); }
    std::size_t size() const { return _coinItems.size(); }

    // Ids unique, names non-empty, values positive, icons present.
    static CoinsItemsScriptable Load(const std::string& assetName = DEFAULT_FILE_NAME);

private:
    ItemList _coinItems;
};

}  // namespace Model
