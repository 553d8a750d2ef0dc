#include "game_data/economy/coins_items_scriptable.h"

#include <set>

#include "game_data/asset_reader.h"

namespace Model {

CoinsItemsScriptable CoinsItemsScriptable::Load(const std::string& assetName) {
    using Content::AssetField;
    Content::AssetDocument document = Content::AssetDocument::Open(assetName);
    AssetField list = document.Root().Member("_coinItems");
    ItemList items;
    std::set<std::int32_t> ids;
    for (std::size_t i = 0; i < list.Size(); ++i) {
        AssetField entry = list.At(i);
        AssetField idField = entry.Member("_id");
        std::int32_t id = idField.Int32();
        if (!ids.insert(id).second) idField.Fail("duplicate id " + std::to_string(id));
        std::string name = entry.Member("_name").NonEmptyString();
        AssetField valueField = entry.Member("_value");
        float value = valueField.Float();
        if (value <= 0) valueField.Fail("must be a positive number of coins");
        std::string icon = entry.Member("Icon").PictureFile();
        items.push_back(std::make_shared<CoinItem>(id, std::move(name), value, std::move(icon)));
    }
    return CoinsItemsScriptable(std::move(items));
}

}  // namespace Model
