#pragma once
// The record that starts a match (scene MainScene): who plays which colour, against whom,
// in which stake group and under which rule. The main menu, matchmaking and the opponent
// search build it; the match scene takes it once from GameManager.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "game_data/economy/game_room_group_info.h"
#include "platform/realtime/realtime_client.h"
#include "rules/rule.h"
#include "rules/unit_type.h"
#include "shell/flow/computer_level.h"
#include "shell/flow/game_progress.h"

struct GameStartUpData {
    // What the match screen shows of the opponent.
    struct PlayerData {
        std::string Name;
        std::string AvatarUrl;
        Platform::RealtimePlayerHandle RealtimePlayer;  // empty for local opponents

        // The participant's nickname, its "Avatar" property (empty when missing) and the
        // handle itself; an empty handle gives an empty record.
        static PlayerData FromRealtimePlayer(const Platform::RealtimePlayerHandle& player);
    };

    bool IsNetworkMode = false;
    UnitType MyUnitType = UnitType::Black;
    bool VsPlayer = false;
    std::shared_ptr<const IGameRoomGroupInfo> GameRoomGroupInfo;
    const ::Rule* Rule = nullptr;                  // may be empty; rules live for the run
    std::shared_ptr<::GameProgress> GameProgress;  // may be empty
    PlayerData OpponentPlayerData;
    // Against the computer: the level the player chose, shown beside the computer's name.
    // Empty for the stand-in of an online opponent, which plays Easy and shows no level.
    std::optional<::ComputerLevel> ComputerLevel;
    // Coins actually taken from the account as this match's stake (0 when none was: offline,
    // too few coins, a restart). The game-over panel tells the player from it.
    std::int32_t StakeTaken = 0;
    // The position to start from, as a FEN in the game's square numbers ("B:W1,K3:B31");
    // empty: the variant's start position. Only the command line sets one (for checks).
    std::string StartPosition;
    // A match against the computer that the server's wallet opened (it took the stake and
    // pays a replayed win); empty when none.
    std::string ComputerMatchId;

    // The board theme of the stake group, or null without a group.
    const Model::ThemeData* Theme() const {
        return GameRoomGroupInfo ? &GameRoomGroupInfo->Theme() : nullptr;
    }
};
