#include "server/takeover/room_takeover.h"

#include <charconv>

namespace Server {
namespace {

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

std::uint64_t SequenceOf(const std::string& text) {
    std::uint64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

RoomTakeover::RoomTakeover(std::string nodeId, Redis::RedisConnection& redis)
    : _nodeId(std::move(nodeId)), _redis(redis) {}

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
    if (reply.elements.size() != 4 || reply.elements[3].IsNil()) return std::nullopt;
    return StoredSnapshot{reply.elements[0].text, SequenceOf(reply.elements[1].text),
                          reply.elements[2].text, reply.elements[3].text};
}

void RoomTakeover::Forget(const std::string& room) {
    _redis.Pipeline({{"DEL", SnapshotKey(room)}, {"HDEL", ROOM_HOME, room}});
}

void RoomTakeover::Home(const std::string& room) {
    _redis.Command({"HSET", ROOM_HOME, room, _nodeId});
}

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
    for (std::size_t i = 0; i < rooms.size(); ++i)
        if (i < alive.size() && alive[i].integer == 0) orphans.push_back(std::move(rooms[i]));
    return orphans;
}

bool RoomTakeover::Claim(const OrphanRoom& orphan) {
    return _redis
               .Command({"EVAL", CLAIM_SCRIPT, "2", ROOM_HOME, AliveKey(orphan.Node), orphan.Room,
                         orphan.Node, _nodeId})
               .integer == 1;
}

}  // namespace Server
