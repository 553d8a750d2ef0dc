#pragma once
// The refereed rooms' catalogue from the game's own data files: the rule variants
// (rules.json) and the stake groups with their stakes (GameRoomGroupsInfoScriptable.json), so
// the server referees exactly the variants and stakes the game offers.
#include <filesystem>

#include "match_rules/referee/room_referee.h"

namespace Server {

// Throws std::runtime_error naming the file when one is missing or wrong.
MatchReferee::Catalogue LoadMatchCatalogue(const std::filesystem::path& assetsDirectory);

}  // namespace Server
