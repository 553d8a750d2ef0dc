#include "play/local_match_start.h"

#include <algorithm>
#include <memory>

#include "account/auth_manager.h"
#include "content/resource_manager.h"
#include "platform/backend/backend_access.h"
#include "platform/services/log.h"
#include "platform/services/errors.h"
#include "shell/flow/game_manager.h"

namespace Game {

std::optional<LocalMatchMode> ParseLocalMatchMode(std::string_view text) {
    if (text == "vs-computer") return LocalMatchMode::VsComputer;
    if (text == "vs-player") return LocalMatchMode::VsPlayer;
    return std::nullopt;
}

GameStartUpData MakeLocalStartUpData(LocalMatchMode mode, ::UnitType myUnitType) {
    const auto groups = ResourceManager::GameRoomGroupInfos();
    if (groups.empty()) throw InvalidOperationError("There is no room group to play in");
    GameStartUpData data;
    data.IsNetworkMode = false;
    data.MyUnitType = myUnitType;
    data.VsPlayer = mode == LocalMatchMode::VsPlayer;
    data.GameRoomGroupInfo = std::make_shared<GameRoomGroupGroupInfo>(groups.front());
    data.Rule = nullptr;
    data.GameProgress = std::make_shared<::GameProgress>();
    data.OpponentPlayerData.Name =
        mode == LocalMatchMode::VsPlayer ? FRIEND_OPPONENT_NAME : COMPUTER_OPPONENT_NAME;
    if (mode == LocalMatchMode::VsComputer) data.ComputerLevel = StoredComputerLevel();
    const auto avatars = ResourceManager::SampleAvatarUrls();
    if (!avatars.empty()) data.OpponentPlayerData.AvatarUrl = avatars.front();
    return data;
}

void StartLocalMatch(const GameStartUpData& data, bool online) {
    GameStartUpData started = data;
    started.StakeTaken = 0;
    started.ComputerMatchId.clear();
    const Model::PlayerPtr account = Auth::AuthManager::Player();
    if (online && account && Model::Player::ServerOwnsWallet()) {
        const ::Rule* rule = data.Rule ? data.Rule : GameManager::SelectedRule();
        if (data.VsPlayer || !data.GameRoomGroupInfo || !rule) {
            GameManager::StartTheGame(started);
            return;
        }
        Platform::GameBackend().OpenComputerMatch(
            rule->Id(), data.GameRoomGroupInfo->BetAmount(), Model::Player::NewRequestId(),
            [started, account](
                const Platform::BackendResult<Platform::ComputerMatchTicket>& result) mutable {
                if (result.Ok()) {
                    started.ComputerMatchId = result.Value.MatchId;
                    started.StakeTaken = static_cast<std::int32_t>(-result.Value.Coins.Change);
                    account->ShowBalance(result.Value.Coins.Balance);
                } else {
                    // Played all the same, for nothing, as with too few coins offline.
                    Platform::LogWarning("The match against the computer is played without a stake: " +
                                         result.Error->Message);
                }
                GameManager::StartTheGame(started);
            });
        return;
    }
    if (online && data.GameRoomGroupInfo)
        if (const Model::PlayerPtr& account = Auth::AuthManager::Player()) {
            // The balance changes at once (the backend write follows), so what was really
            // taken shows in it; a refused stake takes nothing.
            const std::int32_t before = account->Coins();
            account->ConsumeCoins(data.GameRoomGroupInfo->HalfBetAmount());
            started.StakeTaken = std::max(0, before - account->Coins());
        }
    GameManager::StartTheGame(started);
}

}  // namespace Game
