#pragma once
// Small valid assets for tests that build their own assets folder; each test spoils one thing.
#include <string>

#include "temp_assets.h"

namespace Fixtures {

// One theme, "wood", with grid trays of exactly 30 slots.
inline std::string Theme(const std::string& id = "wood", const std::string& trayBlack = "",
                         const std::string& darkSquare = R"({"colour": "#8B5A2B"})") {
    std::string grid =
        R"({"grid": {"origin": [-3, 4], "columns": 10, "rows": 3, "step": [0.6, 0.4]}})";
    return R"({"id": ")" + id + R"(", "name": "Wood", "boardPhysicalSize": [8, 8],
      "squares": {"dark": )" +
           darkSquare + R"(, "light": {"colour": "#E9C99A"}},
      "highlight": "#3FAE5A73",
      "pieces": {"dark": {"fill": "#1E1A17", "rim": "#4A3F36"},
                 "light": {"fill": "#F4ECDC", "rim": "#C2AE8A"},
                 "shadow": "#00000059", "scale": 0.8},
      "crowns": {"dark": {"colour": "#E8B339", "picture": "art/crown.png"},
                 "light": {"colour": "#E8B339", "picture": "art/crown.png"}},
      "trays": {"black": )" +
           (trayBlack.empty() ? grid : trayBlack) + R"(, "white": )" + grid + "}}";
}

inline std::string Themes(const std::string& entries) {
    return R"({"themes": [)" + entries + "]}";
}

inline std::string Group(const std::string& id, int bet, const std::string& theme = "wood") {
    return R"({"_id": ")" + id + R"(", "_roomName": "Room )" + id + R"(", "_betAmount": )" +
           std::to_string(bet) + R"(, "_theme": ")" + theme + R"("})";
}

inline std::string Groups(const std::string& entries) {
    return R"({"_gameRoomInfos": [)" + entries + "]}";
}

inline std::string Coin(int id, const std::string& name, double value) {
    return R"({"_id": )" + std::to_string(id) + R"(, "_name": ")" + name + R"(", "_value": )" +
           std::to_string(value) + R"(, "Icon": "art/pack.png"})";
}

inline std::string Coins(const std::string& entries) {
    return R"({"_coinItems": [)" + entries + "]}";
}

// Pictures only need to exist for the loaders; their content is the engine's business.
inline void WritePictures(const TempAssets& assets) {
    for (const char* picture :
         {"art/crown.png", "art/pack.png", "art/a0.png", "art/a1.png", "art/a2.png"}) {
        assets.Write(picture, "png");
    }
    assets.Write("SampleAvatars.json",
                 R"({"avatars": ["art/a0.png", "art/a1.png", "art/a2.png"]})");
}

}  // namespace Fixtures
