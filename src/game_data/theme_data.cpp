#include "game_data/theme_data.h"

#include <set>

#include "game_data/asset_reader.h"

namespace Model {
namespace {

std::string OptionalPicture(const Content::AssetField& look) {
    auto picture = look.OptionalMember("picture");
    return picture ? picture->PictureFile() : std::string();
}

SquareLook ReadSquare(const Content::AssetField& look) {
    return {look.Member("colour").Colour(), OptionalPicture(look)};
}

PieceLook ReadPiece(const Content::AssetField& look) {
    return {look.Member("fill").Colour(), look.Member("rim").Colour(), OptionalPicture(look)};
}

CrownLook ReadCrown(const Content::AssetField& look) {
    return {look.Member("colour").Colour(), look.Member("picture").PictureFile()};
}

// A tray is either listed slot by slot ("slots": [[x, y], ...]) or laid out as a grid:
// slot k sits at origin + (k % columns) * step.x, (k / columns) * step.y, filling each row
// from left to right before the next row starts.
std::vector<Engine::Vec2> ReadTray(const Content::AssetField& tray) {
    std::vector<Engine::Vec2> slots;
    bool listed = tray.HasMember("slots");
    bool grid = tray.HasMember("grid");
    if (listed == grid) tray.Fail("give either \"slots\" or \"grid\"");
    if (listed) {
        auto list = tray.Member("slots");
        for (std::size_t i = 0; i < list.Size(); ++i) slots.push_back(list.At(i).Vector2());
    } else {
        auto layout = tray.Member("grid");
        Engine::Vec2 origin = layout.Member("origin").Vector2();
        Engine::Vec2 step = layout.Member("step").Vector2();
        auto columnsField = layout.Member("columns");
        auto rowsField = layout.Member("rows");
        std::int32_t columns = columnsField.Int32();
        std::int32_t rows = rowsField.Int32();
        if (columns < 1 || columns > 100) columnsField.Fail("must be between 1 and 100");
        if (rows < 1 || rows > 100) rowsField.Fail("must be between 1 and 100");
        for (std::int32_t k = 0; k < columns * rows; ++k) {
            slots.push_back(
                {origin.x + float(k % columns) * step.x, origin.y + float(k / columns) * step.y});
        }
    }
    if (slots.size() < ThemeData::MIN_TRAY_SLOTS) {
        tray.Fail("has " + std::to_string(slots.size()) + " slots, needs at least " +
                  std::to_string(ThemeData::MIN_TRAY_SLOTS));
    }
    return slots;
}

}  // namespace

ThemeData ThemeData::FromAsset(const Content::AssetField& entry) {
    ThemeData theme;
    theme.Id = entry.Member("id").NonEmptyString();
    theme.Name = entry.Member("name").NonEmptyString();
    auto sizeField = entry.Member("boardPhysicalSize");
    theme.BoardPhysicalSize = sizeField.Vector2();
    if (theme.BoardPhysicalSize.x <= 0 || theme.BoardPhysicalSize.y <= 0) {
        sizeField.Fail("must be positive");
    }
    auto squares = entry.Member("squares");
    theme.Squares = {ReadSquare(squares.Member("dark")), ReadSquare(squares.Member("light"))};
    theme.Highlight = entry.Member("highlight").Colour();
    auto pieces = entry.Member("pieces");
    theme.Pieces = {ReadPiece(pieces.Member("dark")), ReadPiece(pieces.Member("light"))};
    theme.PieceShadow = pieces.Member("shadow").Colour();
    auto scaleField = pieces.Member("scale");
    theme.PieceScale = scaleField.Float();
    if (theme.PieceScale <= 0 || theme.PieceScale > 1) scaleField.Fail("must be in (0, 1]");
    auto crowns = entry.Member("crowns");
    theme.Crowns = {ReadCrown(crowns.Member("dark")), ReadCrown(crowns.Member("light"))};
    auto trays = entry.Member("trays");
    theme.BlackFreeHoldBoxes = ReadTray(trays.Member("black"));
    theme.WhiteFreeHoldBoxes = ReadTray(trays.Member("white"));
    return theme;
}

std::shared_ptr<const ThemeData> FindTheme(const ThemeList& themes, const std::string& id) {
    for (const auto& theme : themes) {
        if (theme->Id == id) return theme;
    }
    return nullptr;
}

}  // namespace Model

namespace Content {

Model::ThemeList LoadThemes(const std::string& assetName) {
    AssetDocument document = AssetDocument::Open(assetName);
    AssetField list = document.Root().Member("themes");
    if (list.Size() == 0) list.Fail("must hold at least one theme");
    Model::ThemeList themes;
    std::set<std::string> ids;
    for (std::size_t i = 0; i < list.Size(); ++i) {
        AssetField entry = list.At(i);
        auto theme = std::make_shared<const Model::ThemeData>(Model::ThemeData::FromAsset(entry));
        if (!ids.insert(theme->Id).second) {
            entry.Member("id").Fail("duplicate id \"" + theme->Id + "\"");
        }
        themes.push_back(std::move(theme));
    }
    return themes;
}

}  // namespace Content
