#pragma once
// Who goes on with a room whose node is gone. The room's node stores the match's snapshot
// (match_rules/match_snapshot.h) after every change; when that node's heartbeat lapses, or
// it stops on purpose and drops its heartbeat at once, any live node may claim the room, and
// exactly one claim wins: the room's home moves from the dead node to the claimer in one
// step on Redis. The winner reads the snapshot and referees on from there.
//
//   draughts:room-home         hash  room -> the node its match runs on (the cluster's)
//   draughts:alive:<node>      the node's heartbeat, expiring (the cluster's)
//   draughts:snapshot:<room>   hash  match, seq, node, text: the room's last snapshot; with
//                              SaveRoomCommand also room (its options, as the realtime
//                              service writes them), and per seat (1 Black, 2 White) token<i>
//                              and requests<i>: the player's resume token and the requests
//                              its node had taken, for the player's resumption on another node
//   draughts:resume:<token>    the room of a seated player's resume token
//
// Thread-safe as the connection is. Every call throws Redis::RedisUnavailable while Redis
// cannot be reached.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/redis/redis_connection.h"

namespace Server {

struct StoredSnapshot {
    std::string MatchId;
    std::uint64_t Sequence = 0;
    std::string Node;  // the node that wrote it
    std::string Text;
};

// A room's snapshot with what a node needs beside it to go on with the room.
struct StoredRoom {
    StoredSnapshot Snapshot;
    std::string Room;     // the room's options, in the realtime service's words
    std::string Tokens[2];  // Black, White; empty for a player of another node
    std::uint64_t Requests[2] = {0, 0};
};

struct OrphanRoom {
    std::string Room;
    std::string Node;  // its home, whose heartbeat has lapsed
};

class RoomTakeover {
public:
    RoomTakeover(std::string nodeId, Redis::RedisConnection& redis);

    // The command that stores a snapshot unless one of the same match with a sequence as
    // large is there already (a late write never replaces a newer one); for a pipe, so that
    // a move does not wait for Redis. Its reply is 1 when stored, 0 when older.
    static std::vector<std::string> SaveCommand(const std::string& node, const std::string& room,
                                                const StoredSnapshot& snapshot);
    // The same, waiting for the reply: true when stored.
    bool Save(const std::string& room, const StoredSnapshot& snapshot);
    std::optional<StoredSnapshot> Load(const std::string& room);
    // Saves as SaveCommand does, with the room's record, and only while the room's home is
    // `node` (made so when it has none): a node whose room was taken over while it was
    // thought dead cannot write over the new home's match. The reply is 1 when stored, 0
    // when older, -1 when the room is another node's.
    static std::vector<std::string> SaveRoomCommand(const std::string& node, const std::string& room,
                                                    const StoredRoom& stored,
                                                    std::chrono::milliseconds tokensFor);
    std::optional<StoredRoom> LoadRoom(const std::string& room);
    // The room a player's resume token was seated in when its snapshot was last saved.
    std::optional<std::string> RoomOfToken(const std::string& token);
    // The node the room's match runs on; none when the room has none.
    std::optional<std::string> HomeOf(const std::string& room);
    // True when the node's heartbeat is there.
    bool Alive(const std::string& node);
    // The nodes of the registry (draughts:nodes) whose heartbeat has lapsed, and the rooms
    // still homed on one; a dead node without rooms leaves the registry.
    std::vector<std::string> DeadNodes();
    void DropNode(const std::string& node);
    // The match is over and its coins have moved: nothing is left to go on with.
    void Forget(const std::string& room);

    // This node is the room's home (a match started here).
    void Home(const std::string& room);
    // The rooms whose home is this node (a node back under its old id left them).
    std::vector<std::string> OwnRooms();
    // The rooms whose home node has no heartbeat.
    std::vector<OrphanRoom> Orphans();
    // Makes this node the room's home if `from` still is and has no heartbeat. True for
    // exactly one of any number of nodes claiming at once.
    bool Claim(const OrphanRoom& orphan);

    const std::string& NodeId() const { return _nodeId; }

private:
    std::string _nodeId;
    Redis::RedisConnection& _redis;
};

}  // namespace Server
