/*
 * Keeps the state of running matches in Redis so that another node can go on with them when theirs
 * dies. The node running a room saves to its snapshot hash, and the room-home hash says which node
 * that is. A node taking over lists rooms with Orphans, wins one with Claim and then reads it with
 * LoadRoom. Decisions that several nodes could race for run as Lua scripts, which Redis executes
 * as one step; the C++ side only orders their arguments and reads the replies.
 */
#include "server/takeover/room_takeover.h"

#include <charconv>

namespace Server {
namespace {

// One hash for all rooms, so OwnRooms and Orphans read every home with a single HGETALL.
const std::string ROOM_HOME = "draughts:room-home";
std::string AliveKey(const std::string& node) {
    return "draughts:alive:" + node;
}
std::string SnapshotKey(const std::string& room) {
    return "draughts:snapshot:" + room;
}

// A snapshot of another match replaces the stored one (the room played on); of the same
// match, only a larger sequence does.
const char* const SAVE_SCRIPT = R"lua(
local stored = redis.call('HMGET', KEYS[1], 'match', 'seq')
if stored[1] == ARGV[1] and tonumber(stored[2]) >= tonumber(ARGV[2]) then return 0 end
redis.call('HSET', KEYS[1], 'match', ARGV[1], 'seq', ARGV[2], 'node', ARGV[3], 'text', ARGV[4])
return 1
)lua";

// The home moves only from a node without a heartbeat, and only once.
const char* const CLAIM_SCRIPT = R"lua(
if redis.call('HGET', KEYS[1], ARGV[1]) ~= ARGV[2] then return 0 end
if redis.call('EXISTS', KEYS[2]) == 1 then return 0 end
redis.call('HSET', KEYS[1], ARGV[1], ARGV[3])
return 1
)lua";

// As SAVE_SCRIPT, fenced by the room's home, with the room's record and the seats' tokens.
const char* const SAVE_ROOM_SCRIPT = R"lua(
local home = redis.call('HGET', KEYS[2], ARGV[1])
if home and home ~= ARGV[2] then return -1 end
if not home then redis.call('HSET', KEYS[2], ARGV[1], ARGV[2]) end
local stored = redis.call('HMGET', KEYS[1], 'match', 'seq')
if stored[1] == ARGV[3] and tonumber(stored[2]) > tonumber(ARGV[4]) then return 0 end
redis.call('HSET', KEYS[1], 'match', ARGV[3], 'seq', ARGV[4], 'node', ARGV[2], 'text', ARGV[5],
           'room', ARGV[6], 'token1', ARGV[7], 'requests1', ARGV[8], 'token2', ARGV[9],
           'requests2', ARGV[10])
for i = 7, 9, 2 do
  if ARGV[i] ~= '' then redis.call('SET', 'draughts:resume:' .. ARGV[i], ARGV[1], 'PX', ARGV[11]) end
end
return 1
)lua";

// Never throws: text without a leading number, or a number too large for 64 bits, leaves 0. "42"
// gives 42.
std::uint64_t SequenceOf(const std::string& text) {
    std::uint64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

// Only a reference to the connection is kept, so it must outlive this object.
RoomTakeover::RoomTakeover(std::string nodeId, Redis::RedisConnection& redis)
    : _nodeId(std::move(nodeId)), _redis(redis) {}

// The "1" is the count of keys: the snapshot key becomes KEYS[1] and the four values after it
// ARGV[1] to ARGV[4], in the order SAVE_SCRIPT reads them. With sequence 7 stored for the same
// match, 7 is refused and 8 is written.
std::vector<std::string> RoomTakeover::SaveCommand(const std::string& node, const std::string& room,
                                                   const StoredSnapshot& snapshot) {
    return {"EVAL",
            SAVE_SCRIPT,
            "1",
            SnapshotKey(room),
            snapshot.MatchId,
            std::to_string(snapshot.Sequence),
            node,
            snapshot.Text};
}

bool RoomTakeover::Save(const std::string& room, const StoredSnapshot& snapshot) {
    return _redis.Command(SaveCommand(_nodeId, room, snapshot)).integer == 1;
}

std::optional<StoredSnapshot> RoomTakeover::Load(const std::string& room) {
    const auto reply = _redis.Command({"HMGET", SnapshotKey(room), "match", "seq", "node", "text"});
    // HMGET answers one element per field asked for, nil where it is absent, so a room without a
    // snapshot shows as a nil text and not as a shorter reply.
    if (reply.elements.size() != 4 || reply.elements[3].IsNil()) return std::nullopt;
    return StoredSnapshot{reply.elements[0].text, SequenceOf(reply.elements[1].text),
                          reply.elements[2].text, reply.elements[3].text};
}

// Two keys, then ARGV[1] (room) to ARGV[11] (token lifetime in milliseconds, which must be above
// zero for PX). The script's loop picks the tokens by position, 7 and 9, so a value inserted
// before them breaks it. Unlike SaveCommand, an equal sequence is written again, so tokens and
// request counts can change without a new move.
std::vector<std::string> RoomTakeover::SaveRoomCommand(const std::string& node, const std::string& room,
                                                       const StoredRoom& stored,
                                                       std::chrono::milliseconds tokensFor) {
    return {"EVAL",
            SAVE_ROOM_SCRIPT,
            "2",
            SnapshotKey(room),
            ROOM_HOME,
            room,
            node,
            stored.Snapshot.MatchId,
            std::to_string(stored.Snapshot.Sequence),
            stored.Snapshot.Text,
            stored.Room,
            stored.Tokens[0],
            std::to_string(stored.Requests[0]),
            stored.Tokens[1],
            std::to_string(stored.Requests[1]),
            std::to_string(tokensFor.count())};
}

std::optional<StoredRoom> RoomTakeover::LoadRoom(const std::string& room) {
    const auto reply = _redis.Command({"HMGET", SnapshotKey(room), "match", "seq", "node", "text", "room",
                                       "token1", "requests1", "token2", "requests2"});
    // Only the snapshot text decides whether there is a room; the fields after it are absent when
    // SaveCommand alone wrote the hash.
    if (reply.elements.size() != 9 || reply.elements[3].IsNil()) return std::nullopt;
    const auto& e = reply.elements;
    StoredRoom stored;
    stored.Snapshot = {e[0].text, SequenceOf(e[1].text), e[2].text, e[3].text};
    stored.Room = e[4].text;
    stored.Tokens[0] = e[5].text;
    stored.Requests[0] = SequenceOf(e[6].text);
    stored.Tokens[1] = e[7].text;
    stored.Requests[1] = SequenceOf(e[8].text);
    return stored;
}

// Each stored room save renews the token's lifetime. Forget leaves these keys to expire, so the
// room returned may have no snapshot any more.
std::optional<std::string> RoomTakeover::RoomOfToken(const std::string& token) {
    const auto reply = _redis.Command({"GET", "draughts:resume:" + token});
    if (reply.IsNil()) return std::nullopt;
    return reply.text;
}

std::optional<std::string> RoomTakeover::HomeOf(const std::string& room) {
    const auto reply = _redis.Command({"HGET", ROOM_HOME, room});
    if (reply.IsNil()) return std::nullopt;
    return reply.text;
}

bool RoomTakeover::Alive(const std::string& node) {
    return _redis.Command({"EXISTS", AliveKey(node)}).integer == 1;
}

std::vector<std::string> RoomTakeover::DeadNodes() {
    const auto nodes = _redis.Command({"HKEYS", "draughts:nodes"});
    std::vector<std::vector<std::string>> checks;
    for (const auto& node : nodes.elements) checks.push_back({"EXISTS", AliveKey(node.text)});
    if (checks.empty()) return {};
    const auto alive = _redis.Pipeline(checks);
    std::vector<std::string> dead;
    // Pipeline replies come in the order of the commands, so reply i belongs to node i. This node
    // is left out even when its own heartbeat has lapsed.
    for (std::size_t i = 0; i < alive.size() && i < nodes.elements.size(); ++i)
        if (alive[i].integer == 0 && nodes.elements[i].text != _nodeId) dead.push_back(nodes.elements[i].text);
    return dead;
}

// Removes the registry entry only; rooms homed on the node stay visible to Orphans, which reads
// the homes and not the registry.
void RoomTakeover::DropNode(const std::string& node) {
    _redis.Command({"HDEL", "draughts:nodes", node});
}

// Must follow the room's last save: a later SaveRoomCommand would find no home and create both the
// home and the snapshot again.
void RoomTakeover::Forget(const std::string& room) {
    _redis.Pipeline({{"DEL", SnapshotKey(room)}, {"HDEL", ROOM_HOME, room}});
}

// Overwrites whatever home is recorded, without the checks Claim makes.
void RoomTakeover::Home(const std::string& room) {
    _redis.Command({"HSET", ROOM_HOME, room, _nodeId});
}

std::vector<std::string> RoomTakeover::OwnRooms() {
    const auto homes = _redis.Command({"HGETALL", ROOM_HOME});
    std::vector<std::string> rooms;
    // HGETALL alternates field and value: room at 0, its node at 1, the next room at 2.
    for (std::size_t i = 0; i + 1 < homes.elements.size(); i += 2)
        if (homes.elements[i + 1].text == _nodeId) rooms.push_back(homes.elements[i].text);
    return rooms;
}

// The result can be out of date at once, since a heartbeat may return or another node may claim
// first; Claim therefore checks both again.
std::vector<OrphanRoom> RoomTakeover::Orphans() {
    const auto homes = _redis.Command({"HGETALL", ROOM_HOME});
    std::vector<OrphanRoom> rooms;
    std::vector<std::vector<std::string>> checks;
    for (std::size_t i = 0; i + 1 < homes.elements.size(); i += 2) {
        rooms.push_back({homes.elements[i].text, homes.elements[i + 1].text});
        checks.push_back({"EXISTS", AliveKey(rooms.back().Node)});
    }
    if (rooms.empty()) return rooms;
    const auto alive = _redis.Pipeline(checks);
    std::vector<OrphanRoom> orphans;
    // A room whose check got no reply is not reported as an orphan.
    for (std::size_t i = 0; i < rooms.size(); ++i)
        if (i < alive.size() && alive[i].integer == 0) orphans.push_back(std::move(rooms[i]));
    return orphans;
}

// The script compares the current home with the one Orphans saw. If B and C both claim a room of
// A, the first to run, say B, becomes the home; C then finds B instead of A and gets 0.
bool RoomTakeover::Claim(const OrphanRoom& orphan) {
    return _redis
               .Command({"EVAL", CLAIM_SCRIPT, "2", ROOM_HOME, AliveKey(orphan.Node), orphan.Room,
                         orphan.Node, _nodeId})
               .integer == 1;
}

}  // namespace Server
