#pragma once
// The fake opponents of the disguised computer match (shown when online matchmaking finds
// nobody), listed in FakePlayers.json.
#include <string>
#include <vector>

namespace Content {
struct SampleAvatarList;
}

struct FakePlayerData {
    std::string name;
    std::string avatarUrl;  // usually "local/i"; otherwise an http(s) address

    friend bool operator==(const FakePlayerData&, const FakePlayerData&) = default;
};

namespace Content {

inline constexpr const char* FAKE_PLAYERS_FILE_NAME = "FakePlayers";

// Checks every "local..." address against the built-in avatars, so a fake opponent never
// shows up without a face.
std::vector<FakePlayerData> LoadFakePlayers(const SampleAvatarList& avatars,
                                            const std::string& assetName = FAKE_PLAYERS_FILE_NAME);

}  // namespace Content
