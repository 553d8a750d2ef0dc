#pragma once
// What our own house adverts say and show for this game: its name, the lines that invite
// to online play, and a little board with two pieces. AdsManager installs it when it wakes.
namespace Ads {

void InstallHouseAdCreative();

}  // namespace Ads
