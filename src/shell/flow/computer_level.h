#pragma once
// How hard the computer plays in a match against it. Easy is the one-move-ahead player;
// the others search. Kept in the preferences under "ComputerLevel" as its name.
#include <cstdint>
#include <optional>
#include <string_view>

enum class ComputerLevel : std::int32_t { Easy = 0, Medium = 1, Hard = 2, Expert = 3 };

constexpr ComputerLevel kComputerLevels[] = {ComputerLevel::Easy, ComputerLevel::Medium,
                                             ComputerLevel::Hard, ComputerLevel::Expert};

// "Easy", "Medium", "Hard", "Expert".
constexpr const char* ComputerLevelName(ComputerLevel level) {
    switch (level) {
        case ComputerLevel::Medium:
            return "Medium";
        case ComputerLevel::Hard:
            return "Hard";
        case ComputerLevel::Expert:
            return "Expert";
        default:
            return "Easy";
    }
}

// The level named (case as written by ComputerLevelName, or all lower case), or none.
inline std::optional<ComputerLevel> ComputerLevelFromName(std::string_view name) {
    for (ComputerLevel level : kComputerLevels) {
        const std::string_view proper = ComputerLevelName(level);
        if (name.size() != proper.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size(); ++i) {
            const char a = name[i], b = proper[i];
            same = same && (a == b || a == static_cast<char>(b - 'A' + 'a'));
        }
        if (same) return level;
    }
    return std::nullopt;
}

// The level kept in the preferences ("ComputerLevel"); Easy when none or an unknown name is
// stored.
ComputerLevel StoredComputerLevel();
void StoreComputerLevel(ComputerLevel level);
// The next level in the menu's order, Expert going round to Easy.
constexpr ComputerLevel NextComputerLevel(ComputerLevel level) {
    return level == ComputerLevel::Expert
               ? ComputerLevel::Easy
               : static_cast<ComputerLevel>(static_cast<std::int32_t>(level) + 1);
}
