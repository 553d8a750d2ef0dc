// The lobby across nodes: each node's listed rooms, shown while its heartbeat lives, and each
// account's session node.
#include <cstdio>

#include "server/cluster/redis_cluster.h"

namespace Server {
namespace {

// Whether a node's rooms are shown is its heartbeat's business; the key's own expiry only
// clears the list of a node that is gone for good.
constexpr std::chrono::seconds ROOMS_KEPT{10};
constexpr std::chrono::hours SESSION_KEPT{24};

// Writes the caller's rooms and reads every other node's, in one round trip; a node whose
// heartbeat lapsed is left out even while its rooms' key has not expired yet.
const char* const SHARE_SCRIPT = R"(
redis.call('SET', 'draughts:rooms:' .. ARGV[1], ARGV[2], 'PX', ARGV[3])
local out = {}
for _, node in ipairs(redis.call('HKEYS', 'draughts:nodes')) do
  if node ~= ARGV[1] and redis.call('EXISTS', 'draughts:alive:' .. node) == 1 then
    local rooms = redis.call('GET', 'draughts:rooms:' .. node)
    if rooms then
      out[#out + 1] = node
      out[#out + 1] = rooms
    end
  end
end
return out
)";

// Takes the account's session for this node; answers the node it had before when that one is
// another and still alive (a dead node's sessions are gone with it).
const char* const SESSION_SCRIPT = R"(
local before = redis.call('GET', KEYS[1])
redis.call('SET', KEYS[1], ARGV[1], 'PX', ARGV[2])
if before and before ~= ARGV[1] and redis.call('EXISTS', 'draughts:alive:' .. before) == 1 then
  return before
end
return false
)";

}  // namespace

std::optional<std::vector<NodeRooms>> RedisCluster::ShareRooms(const std::string& ownRooms) {
    try {
        auto reply = _commands.Command({"EVAL", SHARE_SCRIPT, "0", _nodeId, ownRooms,
                                        std::to_string(std::chrono::milliseconds(ROOMS_KEPT).count())});
        std::vector<NodeRooms> others;
        for (std::size_t i = 0; i + 1 < reply.elements.size(); i += 2)
            others.push_back({reply.elements[i].text, reply.elements[i + 1].text});
        return others;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cluster: the lobby shows this node's rooms only: %s\n", error.what());
        return std::nullopt;
    }
}

std::optional<std::string> RedisCluster::ClaimSession(const std::string& account) {
    const auto kept = std::chrono::duration_cast<std::chrono::milliseconds>(SESSION_KEPT);
    try {
        auto reply = _commands.Command({"EVAL", SESSION_SCRIPT, "1", "draughts:session:" + account,
                                        _nodeId, std::to_string(kept.count())});
        if (reply.kind != Redis::RedisReply::Kind::String) return std::nullopt;
        return reply.text;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cluster: a session elsewhere is not replaced: %s\n", error.what());
        return std::nullopt;
    }
}

}  // namespace Server
