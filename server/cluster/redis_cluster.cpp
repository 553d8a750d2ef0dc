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

RedisCluster::RedisCluster(std::string nodeId, Redis::RedisAddress address,
                           std::chrono::milliseconds heartbeat)
    : _nodeId(std::move(nodeId)),
      _address(address),
      _commands(address, std::chrono::milliseconds(500)),
      _pipe(address, std::chrono::milliseconds(500)),
      _records(address, std::chrono::milliseconds(500)),
      _beat(heartbeat),
      _takeover(_nodeId, _commands) {}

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
    // Back under its old id (a restart with --node-id, before the others took its rooms):
    // the rooms it left are its own to go on with.
    try {
        for (const std::string& room : _takeover.OwnRooms()) ClaimAndAdopt({room, _nodeId});
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cluster: the rooms left by this node's last run: %s\n", error.what());
    }
    _heartbeat = std::thread([this] {
        std::unique_lock lock(_mutex);
        while (!_stopSignal.wait_for(lock, _beat, [&] { return _stopping; })) {
            lock.unlock();
            Beat();
            AdoptOrphans();
            lock.lock();
        }
    });
}

void RedisCluster::Stop() {
    {
        std::lock_guard lock(_mutex);
        if (_stopping && !_heartbeat.joinable() && !_inbox) return;
        _stopping = true;
    }
    _stopSignal.notify_all();
    if (_heartbeat.joinable()) _heartbeat.join();
    _inbox.reset();
    // A clean stop leaves the registry at once; a crash leaves it when the beat expires. A
    // node that handed its rooms over stays listed until the others have claimed them.
    _pipe.Send({"DEL", AliveKey(_nodeId)});
    if (!_handedOver) _pipe.Send({"HDEL", NODES, _nodeId});
}

void RedisCluster::HandOver() {
    _handedOver = true;
    {
        std::lock_guard lock(_mutex);
        _stopping = true;  // no beat may bring the heartbeat back
    }
    _stopSignal.notify_all();
    if (_heartbeat.joinable()) _heartbeat.join();
    try {
        _commands.Command({"DEL", AliveKey(_nodeId)});
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cluster: hand-over: %s\n", error.what());
    }
}

void RedisCluster::Beat() {
    _pipe.Send({"SET", AliveKey(_nodeId), std::to_string(_players.load()), "PX",
                std::to_string(AliveFor().count())});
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

// --- Rooms of dead nodes ------------------------------------------------------------------------

bool RedisCluster::SaveRoom(const RoomRecord& record, std::function<void(SaveOutcome)> done) {
    StoredRoom stored;
    stored.Snapshot = {record.MatchId, record.Sequence, _nodeId, record.Snapshot};
    stored.Room = record.Options;
    for (int i = 0; i < 2; ++i) {
        stored.Tokens[i] = record.Tokens[i];
        stored.Requests[i] = record.Requests[i];
    }
    // A resume token outlives any match; an hour keeps a stale one from staying for ever.
    return _records.Send(RoomTakeover::SaveRoomCommand(_nodeId, record.Room, stored, std::chrono::hours(1)),
                      [done = std::move(done)](const Redis::RedisReply* reply) {
                          if (!reply || reply->IsError()) return done(SaveOutcome::Failed);
                          done(reply->integer < 0 ? SaveOutcome::Fenced : SaveOutcome::Stored);
                      });
}

void RedisCluster::ForgetRoom(const std::string& room) {
    // After the room's last record, on the same pipe.
    _records.Send({"DEL", "draughts:snapshot:" + room});
    _records.Send({"HDEL", ROOM_HOME, room});
}

void RedisCluster::OnTakeOver(std::function<void(RoomRecord)> adopt) { _adopt = std::move(adopt); }

bool RedisCluster::ClaimAndAdopt(const OrphanRoom& orphan) {
    if (orphan.Node != _nodeId && !_takeover.Claim(orphan)) return false;
    std::optional<StoredRoom> stored = _takeover.LoadRoom(orphan.Room);
    if (!stored) {
        // A room without a refereed match: nothing to go on with.
        _takeover.Forget(orphan.Room);
        return true;
    }
    std::fprintf(stderr, "cluster: node %s takes over room %s of node %s\n", _nodeId.c_str(),
                 orphan.Room.c_str(), orphan.Node.c_str());
    RoomRecord record;
    record.Room = orphan.Room;
    record.MatchId = stored->Snapshot.MatchId;
    record.Sequence = stored->Snapshot.Sequence;
    record.Snapshot = std::move(stored->Snapshot.Text);
    record.Options = std::move(stored->Room);
    for (int i = 0; i < 2; ++i) {
        record.Tokens[i] = stored->Tokens[i];
        record.Requests[i] = stored->Requests[i];
    }
    if (_adopt) _adopt(std::move(record));
    return true;
}

void RedisCluster::AdoptOrphans() {
    try {
        const std::vector<std::string> dead = _takeover.DeadNodes();
        if (dead.empty()) return;
        std::vector<OrphanRoom> orphans = _takeover.Orphans();
        for (const OrphanRoom& orphan : orphans) ClaimAndAdopt(orphan);
        // A dead node whose rooms all have a new home leaves the registry.
        for (const std::string& node : dead) {
            bool left = false;
            for (const OrphanRoom& orphan : _takeover.Orphans()) left = left || orphan.Node == node;
            if (!left) _takeover.DropNode(node);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cluster: take-over scan: %s\n", error.what());
    }
}

IRealtimeCluster::TokenRoom RedisCluster::ClaimRoomOfToken(const std::string& token) {
    try {
        const std::optional<std::string> room = _takeover.RoomOfToken(token);
        if (!room) return TokenRoom::Unknown;
        const std::optional<std::string> home = _takeover.HomeOf(*room);
        if (!home) return TokenRoom::Unknown;
        if (*home == _nodeId) return TokenRoom::Here;
        if (_takeover.Alive(*home)) return TokenRoom::HomeAlive;
        if (ClaimAndAdopt({*room, *home})) return TokenRoom::Claimed;
        return _takeover.HomeOf(*room) == _nodeId ? TokenRoom::Here : TokenRoom::Elsewhere;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cluster: resume elsewhere: %s\n", error.what());
        return TokenRoom::Unknown;
    }
}

}  // namespace Server
