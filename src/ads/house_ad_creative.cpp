#include "house_ad_creative.h"

#include "game_data/board_palette.h"
#include "platform/adverts/house_ad_overlay.h"

namespace Ads {
namespace {

using Engine::Handle;
using Engine::Rect;
using Engine::SceneObject;
using Platform::HouseAds::AddPanel;

// A little board of four squares with two pieces.
void AddBoardPicture(Handle<SceneObject> parent, Rect area) {
    const float square = area.w / 4;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            AddPanel(parent, "Square", {area.x + x * square, area.y + y * square, square, square},
                     (x + y) % 2 ? Model::Palette::WoodDark : Model::Palette::WoodLight);
    const float piece = square * 0.8f, inset = (square - piece) / 2;
    AddPanel(parent, "DarkPiece",
             {area.x + square + inset, area.y + 2 * square + inset, piece, piece},
             Model::Palette::PieceDark, piece / 2, true);
    AddPanel(parent, "LightPiece",
             {area.x + 2 * square + inset, area.y + square + inset, piece, piece},
             Model::Palette::PieceLight, piece / 2, true);
}

}  // namespace

void InstallHouseAdCreative() {
    Platform::HouseAds::Creative creative;
    creative.title = "Draughts Online";
    creative.bannerLine = "Play for coins against real players";
    creative.bannerAction = "Play";
    creative.interstitialBody =
        "National rule variants, daily rewards and a seat at the table for every stake.";
    creative.interstitialAction = "Play now";
    creative.picture = AddBoardPicture;
    Platform::HouseAds::SetCreative(std::move(creative));
}

}  // namespace Ads
