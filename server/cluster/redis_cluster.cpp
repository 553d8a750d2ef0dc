#include "server/cluster/redis_cluster.h"

#include <cstdio>
#include <ctime>

namespace Server {
namespace {

const std::string NODES = "draughts:nodes";
const std::string ROOM_HOME = "draughts:room-home";
std::string AliveKey(const std::string& node) { return "draughts:alive:" + node; }
std::string InboxOf(const std::string& node) { return "draughts:node:" + node; }
std::string WaitingKey(const std::string& search) { return "draughts:waiting:" + search; }

// Pops entries until one of a live node (a dead node's rooms are gone with it).
const char* const CLAIM_SCRIPT = R"(
while true do
  local entry = redis.call('LPOP', KEYS[1])
  if not entry then return false end
  local cut = string.find(entry, '\n', 1, true)
  if cut and redis.call('EXISTS', ARGV[1] .. string.sub(entry, 1, cut - 1)) == 1 then
    return entry
  end
end
)";

std::string Entry(const std::string& node, const std::string& room) {
    std::string entry = node;
    entry.append("\n").append(room);
    return entry;
}

}  // namespace

RedisCluster::RedisCluster(std::string nodeId, Redis::RedisAddress address)
    : _nodeId(std::move(nodeId)),
      _address(address),
      _commands(address, std::chrono::milliseconds(500)),
      _pipe(address, std::chrono::milliseconds(500)) {}

RedisCluster::~RedisCluster() { Stop(); }

void RedisCluster::Start(std::function<void(std::string message)> inbox) {
    _inbox = std::make_unique<Redis::RedisSubscriber>(
        _address,
        [inbox = std::move(inbox)](const std::string&, std::string payload) { inbox(std::move(payload)); },
        [node = _nodeId](bool connected) {
            std::fprintf(stderr, "cluster: node %s %s Redis\n", node.c_str(),
                         connected ? "reached" : "lost");
        });
    _inbox->Subscribe(InboxOf(_nodeId));
    _pipe.Send({"HSET", NODES, _nodeId, std::to_string(std::time(nullptr))});
    Beat();
    _heartbeat = std::thread([this] {
        std::unique_lock lock(_mutex);
        while (!_stopSignal.wait_for(lock, HEARTBEAT, [&] { return _stopping; })) {
            lock.unlock();
            Beat();
            lock.lock();
        }
    });
}

void RedisCluster::Stop() {
    {
        std::lock_guard lock(_mutex);
        if (_stopping) return;
        _stopping = true;
    }
    _stopSignal.notify_all();
    if (_heartbeat.joinable()) _heartbeat.join();
    _inbox.reset();
    // A clean stop leaves the registry at once; a crash leaves it when the beat expires.
    _pipe.Send({"DEL", AliveKey(_nodeId)});
    _pipe.Send({"HDEL", NODES, _nodeId});
}

void RedisCluster::Beat() {
    _pipe.Send({"SET", AliveKey(_nodeId), std::to_string(_players.load()), "PX",
                std::to_string(ALIVE_FOR.count())});
}

bool RedisCluster::WaitReady(std::chrono::milliseconds timeout) {
    return _inbox && _inbox->WaitSubscribed(timeout);
}

bool RedisCluster::SendTo(const std::string& node, std::string message, std::function<void()> lost) {
    if (!lost) return _pipe.Publish(InboxOf(node), std::move(message));
    // PUBLISH answers how many listened: none is as lost as Redis being down.
    return _pipe.Send({"PUBLISH", InboxOf(node), std::move(message)},
                      [lost = std::move(lost)](const Redis::RedisReply* reply) {
                          if (!reply || reply->integer == 0) lost();
                      });
}

std::optional<WaitingRoom> RedisCluster::ClaimWaitingRoom(const std::string& key) {
    try {
        auto reply = _commands.Command({"EVAL", CLAIM_SCRIPT, "1", WaitingKey(key), "draughts:alive:"});
        if (reply.kind != Redis::RedisReply::Kind::String) return std::nullopt;
        auto cut = reply.text.find('\n');
        return WaitingRoom{reply.text.substr(0, cut), reply.text.substr(cut + 1)};
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cluster: search stays on this node: %s\n", error.what());
        return std::nullopt;
    }
}

void RedisCluster::OfferWaitingRoom(const std::string& key, const std::string& room) {
    _pipe.Send({"RPUSH", WaitingKey(key), Entry(_nodeId, room)});
}

void RedisCluster::WithdrawWaitingRoom(const std::string& key, const std::string& room) {
    _pipe.Send({"LREM", WaitingKey(key), "0", Entry(_nodeId, room)});
}

void RedisCluster::RoomOpened(const std::string& room) { _pipe.Send({"HSET", ROOM_HOME, room, _nodeId}); }

void RedisCluster::RoomClosed(const std::string& room) { _pipe.Send({"HDEL", ROOM_HOME, room}); }

void RedisCluster::ReportPlayers(std::size_t players) { _players = players; }

}  // namespace Server
