#include "game_data/fake_player_data.h"

#include "game_data/asset_reader.h"
#include "game_data/sample_avatars.h"

namespace Content {

std::vector<FakePlayerData> LoadFakePlayers(const SampleAvatarList& avatars,
                                            const std::string& assetName) {
    AssetDocument document = AssetDocument::Open(assetName);
    AssetField list = document.Root().Member("fakePlayers");
    if (list.Size() == 0) list.Fail("must hold at least one player");
    std::vector<FakePlayerData> players;
    for (std::size_t i = 0; i < list.Size(); ++i) {
        AssetField entry = list.At(i);
        FakePlayerData player{entry.Member("name").NonEmptyString(),
                              entry.Member("avatarUrl").NonEmptyString()};
        if (player.avatarUrl.starts_with("local")) {
            if (!avatars.IndexOfUrl(player.avatarUrl)) {
                entry.Member("avatarUrl")
                    .Fail("\"" + player.avatarUrl + "\" names no built-in avatar (there are " +
                          std::to_string(avatars.Pictures.size()) + ")");
            }
        } else if (!player.avatarUrl.starts_with("https://") &&
                   !player.avatarUrl.starts_with("http://")) {
            entry.Member("avatarUrl").Fail("expected \"local/i\" or an http(s) address");
        }
        players.push_back(std::move(player));
    }
    return players;
}

}  // namespace Content
