#include "account/player.h"

#include <algorithm>
#include <limits>
#include <random>

#include "sound/audio_manager.h"
#include "platform/backend/backend_access.h"
#include "platform/services/log.h"
#include "shell/extension_functions.h"

namespace Model {
namespace {

bool FitsInt32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

bool Player::ServerOwnsWallet() {
    // The offline player has no session: its coins stay on the device, as they always have.
    const Platform::BackendClient& backend = Platform::GameBackend();
    return backend.ServerOwnsWallet() && backend.HasSession();
}

std::string Player::NewRequestId() {
    static std::random_device device;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 4; ++i)
        for (std::uint32_t word = device(), k = 0; k < 8; ++k, word >>= 4) id += kHex[word & 0xF];
    return id;
}

void Player::ShowBalance(std::int64_t balance) {
    Model::PlayerData data = _playerData;
    data.Coins = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(balance, 0, std::numeric_limits<std::int32_t>::max()));
    SetPlayerData(data);
}

void Player::Refresh(TaskActionPtr<BackendErrorOpt> completion) {
    auto self = shared_from_this();
    Platform::GameBackend().GetAccountInfo(
        _id, [self, completion = std::move(completion)](
                 const Platform::BackendResult<Platform::AccountInfo>& result) {
            if (result.Ok()) {
                self->SetPlayerData(Model::PlayerData::FromDict(result.Value.UserData));
                self->SetPlayerStatics(Model::PlayerStatics::FromDict(result.Value.Statistics));
            }
            if (completion) completion->Invoke(result.Error);
        });
}

void Player::SetPlayerData(const Model::PlayerData& data) {
    _playerData = data;
    // Listeners get a copy: one of them may set the record again while the others run.
    const Model::PlayerData value = data;
    DataUpdated.Invoke(*this, value);
    Updated.Invoke(*this);
}

void Player::SetPlayerStatics(const Model::PlayerStatics& statics) {
    _playerStatics = statics;
    const Model::PlayerStatics value = statics;
    StaticsUpdated.Invoke(*this, value);
    Updated.Invoke(*this);
}

void Player::ConsumeCoins(std::int32_t amount, TaskActionPtr<bool> completion) {
    const std::int64_t left = std::int64_t(Coins()) - amount;
    if (left < 0) {
        if (completion) completion->Invoke(false);
        return;
    }
    WriteCoins(left, std::move(completion));
}

void Player::AddCoins(std::int32_t amount, TaskActionPtr<bool> completion) {
    const std::int64_t sum = std::int64_t(Coins()) + amount;
    // Checked before the sound: refused coins must not sound like coins.
    if (FitsInt32(sum))
        if (auto audio = AudioManager::Instance()) audio->PlayCoinSound();
    WriteCoins(sum, std::move(completion));
}

void Player::WriteCoins(std::int64_t coins, TaskActionPtr<bool> completion) {
    if (!FitsInt32(coins)) {
        Platform::LogWarning("Coin change refused: " + std::to_string(coins) +
                             " coins do not fit a 32-bit balance (player " + _id + ")");
        if (completion) completion->Invoke(false);
        return;
    }
    Model::PlayerData data = _playerData;
    data.Coins = static_cast<std::int32_t>(coins);
    UpdatePlayerData(data, [completion](const BackendErrorOpt& error) {
        if (completion) completion->Invoke(!error.has_value());
    });
}

void Player::UpdatePlayerData(const Model::PlayerData& data, ErrorCallback completion) {
    SetPlayerData(data);
    auto self = shared_from_this();
    Platform::GameBackend().UpdateUserData(
        data.ToDict(), [self, data, completion = std::move(completion)](
                           const Platform::BackendResult<Platform::BackendDone>& result) {
            if (result.Ok()) self->SetPlayerData(data);
            if (completion) completion(result.Error);
        });
}

void Player::UpdatePlayerStats(const Model::PlayerStatics& statics, ErrorCallback completion) {
    SetPlayerStatics(statics);
    const Platform::StatisticsMap dictionary = statics.ToDict();
    std::vector<Platform::StatisticUpdate> updates;
    for (const char* key : Model::PlayerStatics::KEYS) updates.push_back({key, dictionary.at(key)});
    auto self = shared_from_this();
    Platform::GameBackend().UpdateStatistics(
        updates, [self, statics, completion = std::move(completion)](
                     const Platform::BackendResult<Platform::BackendDone>& result) {
            if (result.Ok()) self->SetPlayerStatics(statics);
            if (completion) completion(result.Error);
        });
}

void Player::UpdatePlayerDisplayName(const std::string& name,
                                     TaskActionPtr<BackendErrorOpt> completion) {
    auto self = shared_from_this();
    Platform::GameBackend().UpdateDisplayName(
        name, [self, completion = std::move(completion)](
                  const Platform::BackendResult<Platform::DisplayNameAnswer>& result) {
            if (result.Ok()) self->SetName(result.Value.DisplayName);
            if (completion) completion->Invoke(result.Error);
        });
}

void Player::UpdateAvatarUrl(const std::string& url, TaskActionPtr<BackendErrorOpt> completion) {
    auto self = shared_from_this();
    Platform::GameBackend().UpdateAvatarUrl(
        url, [self, url, completion = std::move(completion)](
                 const Platform::BackendResult<Platform::BackendDone>& result) {
            if (result.Ok()) self->SetAvatarUrl(url);
            if (completion) completion->Invoke(result.Error);
        });
}

void Player::GetPlayerData(TaskActionPtr<Model::PlayerData, BackendErrorOpt> completion) {
    auto self = shared_from_this();
    Platform::GameBackend().GetUserData(
        Platform::UserDataRequest{_id, {}},
        [self, completion = std::move(completion)](
            const Platform::BackendResult<Platform::UserDataMap>& result) {
            if (!result.Ok()) {
                if (completion) completion->Invoke(self->PlayerData(), result.Error);
                return;
            }
            auto dictionary = ExtensionFunctions::ConvertDict(
                result.Value, [](const auto& pair) { return pair.first; },
                [](const auto& pair) { return pair.second; });
            const Model::PlayerData data = Model::PlayerData::FromDict(dictionary);
            self->SetPlayerData(data);
            if (completion) completion->Invoke(data, std::nullopt);
        });
}

void Player::GetPlayerProfile(const std::string& accountId,
                              TaskActionPtr<PlayerPtr, BackendErrorOpt> completion) {
    Platform::GameBackend().GetAccountInfo(
        accountId, [accountId, completion = std::move(completion)](
                       const Platform::BackendResult<Platform::AccountInfo>& result) {
            if (!result.Ok()) {
                if (completion) completion->Invoke(nullptr, result.Error);
                return;
            }
            const Platform::AccountInfo& info = result.Value;
            auto player = std::make_shared<Player>();
            player->SetId(accountId);
            player->SetPlayerData(Model::PlayerData::FromDict(info.UserData));
            player->SetAvatarUrl(info.Profile.AvatarUrl);
            player->SetName(info.Profile.DisplayName);
            player->SetPlayerStatics(Model::PlayerStatics::FromDict(info.Statistics));
            if (completion) completion->Invoke(player, std::nullopt);
        });
}

}  // namespace Model
