#pragma once
// The in-memory profile of one backend account: name, id, avatar address, coins and match
// statistics, with change events. The current player is Auth::AuthManager::Player();
// leaderboard rows are Players too.
//
// Every change is made in memory first and then written to the game backend
// (Platform::GameBackend()); a failed write is reported to the completion and nothing is
// rolled back. Players are shared (PlayerPtr): a write in flight keeps its player alive until
// the answer arrives. Main thread only; backend answers arrive on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/player_records.h"
#include "platform/backend/backend_error.h"
#include "shell/event.h"
#include "shell/task_action.h"

namespace Model {

class Player;
using PlayerPtr = std::shared_ptr<Player>;
// The error slot of a completion: empty on success.
using BackendErrorOpt = std::optional<Platform::BackendError>;

class Player : public std::enable_shared_from_this<Player> {
public:
    using ErrorCallback = std::function<void(const BackendErrorOpt&)>;

    // Empty texts, 0 coins, zero statistics.
    Player() = default;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Setting either record stores it, then raises its own event, then Updated.
    const Model::PlayerData& PlayerData() const { return _playerData; }
    void SetPlayerData(const Model::PlayerData& data);
    const Model::PlayerStatics& PlayerStatics() const { return _playerStatics; }
    void SetPlayerStatics(const Model::PlayerStatics& statics);

    Event<Player&> Updated;
    Event<Player&, const Model::PlayerData&> DataUpdated;
    Event<Player&, const Model::PlayerStatics&> StaticsUpdated;

    // Plain fields: setting them raises nothing.
    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    const std::string& Id() const { return _id; }
    void SetId(std::string id) { _id = std::move(id); }
    // "local/{i}" for a built-in avatar, a web address, or empty.
    const std::string& AvatarUrl() const { return _avatarUrl; }
    void SetAvatarUrl(std::string url) { _avatarUrl = std::move(url); }

    std::int32_t Coins() const { return _playerData.Coins; }

    // Whether the game backend keeps the coins and the match statistics itself (the server's
    // wallet, with a session: not for the offline player): then the game asks it to move coins
    // (the wallet's calls, each with a request id) and shows the balances it answers, instead
    // of writing them.
    static bool ServerOwnsWallet();
    // A fresh request id for one of the wallet's calls (random, 32 hex digits).
    static std::string NewRequestId();
    // Shows a balance the server answered (kept within 32 bits); writes nothing.
    void ShowBalance(std::int64_t balance);
    // Reads the balance and the statistics again, after the server has moved them.
    void Refresh(TaskActionPtr<BackendErrorOpt> completion = nullptr);

    // Spends coins when the balance allows it (Coins - amount >= 0); otherwise completes with
    // false at once, changing and sending nothing. The sign of amount is not checked.
    void ConsumeCoins(std::int32_t amount, TaskActionPtr<bool> completion = nullptr);
    // Plays the coin sound (when an AudioManager exists) and adds the coins. A sum that would
    // not fit 32 bits is refused with false at once (a warning in the log, no sound, nothing
    // changed), as is a Consume whose result would not fit.
    void AddCoins(std::int32_t amount, TaskActionPtr<bool> completion = nullptr);

    // Sets the record at once, writes it, and on success sets it again (so the events fire
    // twice) before completing.
    void UpdatePlayerData(const Model::PlayerData& data, ErrorCallback completion = nullptr);
    void UpdatePlayerStats(const Model::PlayerStatics& statics, ErrorCallback completion = nullptr);

    // On success Name becomes the name as the backend stored it.
    void UpdatePlayerDisplayName(const std::string& name,
                                 TaskActionPtr<BackendErrorOpt> completion);
    // On success AvatarUrl becomes `url`.
    void UpdateAvatarUrl(const std::string& url, TaskActionPtr<BackendErrorOpt> completion);

    // Reads the user data of Id and sets PlayerData from it. A failed read completes with the
    // PlayerData held now (unchanged) and the error.
    void GetPlayerData(TaskActionPtr<Model::PlayerData, BackendErrorOpt> completion);

    // Reads profile, user data and statistics of an account into a new Player. A failed read
    // completes with (null, error).
    static void GetPlayerProfile(const std::string& accountId,
                                 TaskActionPtr<PlayerPtr, BackendErrorOpt> completion);

private:
    // Runs UpdatePlayerData and reports its outcome as a success flag.
    void WriteCoins(std::int64_t coins, TaskActionPtr<bool> completion);

    Model::PlayerData _playerData;
    Model::PlayerStatics _playerStatics;
    std::string _name;
    std::string _id;
    std::string _avatarUrl;
};

}  // namespace Model
