#pragma once
// The game's view of the realtime room service (lobby, rooms, raised events). This is the
// small core that the scene flow needs -- whether the app sits in a room, and leaving it --
// the credentials the login hands over, plus the participant record that start-up data
// carries. The online play code grows the interface; game code reaches the process-wide
// client through RealtimeClient(). Main thread only.
#include <map>
#include <memory>
#include <string>

namespace Platform {

// One participant of a room as the service describes it. The client owns the records and
// updates their properties; game code holds them through RealtimePlayerHandle.
struct RealtimePlayer {
    int ActorNumber = 0;  // unique within the room
    std::string NickName;
    std::string UserId;
    bool IsLocal = false;
    std::map<std::string, std::string> CustomProperties;

    // The property's value, or empty when the participant has none.
    std::string Property(const std::string& key) const {
        auto found = CustomProperties.find(key);
        return found == CustomProperties.end() ? std::string() : found->second;
    }
};

// A participant handle; empty for opponents who are not on the service (local, computer).
using RealtimePlayerHandle = std::shared_ptr<const RealtimePlayer>;

enum class RealtimeAuthType : int { Custom = 0 };

// The credentials the next connection presents: the service checks them with the game
// backend (custom authentication). Parameters carries "username" and "token"; the token is
// a secret, kept in memory only and never logged.
struct RealtimeAuthValues {
    RealtimeAuthType AuthType = RealtimeAuthType::Custom;
    std::map<std::string, std::string> Parameters;
    std::string UserId;
};

class IRealtimeClient {
public:
    virtual ~IRealtimeClient() = default;

    // Inside a room of the service right now.
    virtual bool InRoom() const = 0;
    // Asks the service to leave the current room; false when not in one (nothing sent).
    virtual bool LeaveRoom() = 0;

    // The local participant's nickname and the credentials for the next connection. Setting
    // them connects nothing; a client that cannot connect may ignore them.
    virtual void SetLocalNickName(const std::string& nickName) { (void)nickName; }
    virtual void SetAuthValues(const RealtimeAuthValues& values) { (void)values; }
};

// The client while the app is not connected to the service (offline play, tests): never in
// a room, so there is nothing to leave.
// It keeps the nickname and credentials it is given for the connection that comes later.
class DisconnectedRealtimeClient : public IRealtimeClient {
public:
    bool InRoom() const override { return false; }
    bool LeaveRoom() override { return false; }
    void SetLocalNickName(const std::string& nickName) override { _nickName = nickName; }
    void SetAuthValues(const RealtimeAuthValues& values) override { _authValues = values; }

    const std::string& LocalNickName() const { return _nickName; }
    const RealtimeAuthValues& AuthValues() const { return _authValues; }

private:
    std::string _nickName;
    RealtimeAuthValues _authValues;
};

// The process-wide client. Setting null restores the disconnected default.
void SetRealtimeClient(std::shared_ptr<IRealtimeClient> client);
IRealtimeClient& RealtimeClient();

}  // namespace Platform
