#pragma once
// What the realtime service needs from the other nodes of a cluster: a way to send each node
// a message, the searches waiting for an opponent on any node, and where each room's match
// runs. The service decides what the messages say (realtime_relay.cpp); the transport is
// behind this interface (server/cluster, over Redis). A node on its own has none.
//
// Thread-safe. Every call but ClaimWaitingRoom, ShareRooms and ClaimSession (made on the
// database's threads, as they wait for an answer) comes from the service's lobby strand, so none may call back into the
// service or wait on the network for long.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Server {

// What another live node shares of its lobby: its listed rooms, as it encoded them.
struct NodeRooms {
    std::string Node;
    std::string Text;
};

// A room with one player waiting for a second, on some node.
struct WaitingRoom {
    std::string Node;
    std::string Room;
};

// A refereed room's last state, written after every change of its match so that another node
// can go on with it (docs/takeover.md), and read back by the node that does.
struct RoomRecord {
    std::string Room;
    std::string MatchId;
    std::uint64_t Sequence = 0;
    std::string Snapshot;  // match_rules/match_snapshot.h
    std::string Options;   // the room's options and players, as the service writes them
    std::string Tokens[2];  // Black, White: the player's resume token (empty: not this node's)
    std::uint64_t Requests[2] = {0, 0};  // and the requests its node had taken of it
};

enum class SaveOutcome {
    Stored,
    Fenced,  // the room is another node's now: this one lost it while thought dead
    Failed,  // Redis did not answer
};

class IRealtimeCluster {
public:
    virtual ~IRealtimeCluster() = default;

    virtual const std::string& NodeId() const = 0;
    // From now on each message for this node goes to `inbox`, on a thread of the cluster's.
    virtual void Start(std::function<void(std::string message)> inbox) = 0;
    virtual void Stop() = 0;
    // Queues a message for another node's inbox; false when it cannot go now. `lost`, when
    // given, runs later on a thread of the cluster's if the message reached no listener.
    virtual bool SendTo(const std::string& node, std::string message, std::function<void()> lost = {}) = 0;

    // Takes (so no other search gets it) the oldest room of a live node waiting under this
    // search key; none when there is none or the cluster cannot be asked now.
    virtual std::optional<WaitingRoom> ClaimWaitingRoom(const std::string& key) = 0;
    virtual void OfferWaitingRoom(const std::string& key, const std::string& room) = 0;
    virtual void WithdrawWaitingRoom(const std::string& key, const std::string& room) = 0;

    // The lobby across nodes; both wait for an answer, so they are made off the lobby strand.
    // Publishes this node's listed rooms and reads those of the other nodes whose
    // heartbeat is alive; none when the cluster cannot be asked now.
    virtual std::optional<std::vector<NodeRooms>> ShareRooms(const std::string& ownRooms) = 0;
    // The account's session is this node's from now on; the live node that held it before,
    // when that was another one.
    virtual std::optional<std::string> ClaimSession(const std::string& account) = 0;

    // The room's match runs on this node from now on / the room is gone.
    virtual void RoomOpened(const std::string& room) = 0;
    virtual void RoomClosed(const std::string& room) = 0;
    // The node's own count of connected players, for the cluster-wide one.
    virtual void ReportPlayers(std::size_t players) = 0;

    // --- Going on with the rooms of a node that is gone ---------------------------------------
    // Queues the room's record; `done` runs on a thread of the cluster's once Redis has
    // answered. False (and no call) when it cannot go now.
    virtual bool SaveRoom(const RoomRecord& record, std::function<void(SaveOutcome)> done) = 0;
    // The room's match is over and its coins have moved, or the room is gone.
    virtual void ForgetRoom(const std::string& room) = 0;
    // Before Start: `adopt` gets each room this node has claimed from a node whose heartbeat
    // lapsed (or that handed it over), on a thread of the cluster's.
    virtual void OnTakeOver(std::function<void(RoomRecord)> adopt) = 0;
    // On the database's threads: the room a resume token was seated in, claimed for this
    // node if its home is gone (then also given to `adopt`). The answer says whether to wait
    // for the home's heartbeat to lapse.
    enum class TokenRoom { Unknown, Here, Claimed, HomeAlive, Elsewhere };
    virtual TokenRoom ClaimRoomOfToken(const std::string& token) = 0;
    // This node stops: its heartbeat goes at once, so the others claim its rooms now.
    virtual void HandOver() = 0;
};

}  // namespace Server
