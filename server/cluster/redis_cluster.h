#pragma once
// The realtime service's cluster over one Redis: each node's inbox is a pub/sub channel,
// the waiting searches are lists, and a heartbeat keeps the node listed as alive.
//
//   draughts:nodes                hash  node id -> when it started (the registry)
//   draughts:alive:<node>         the node's players online; expires four beats after its last
//                                 (a beat every 250 ms by default: a node's rooms are taken
//                                 over within a second of its death)
//   draughts:node:<node>          channel: the node's inbox
//   draughts:waiting:<search>     list of "node\nroom": rooms with one player waiting
//   draughts:room-home            hash  room -> the node its match runs on
//   draughts:rooms:<node>         the node's listed rooms (JSON), read while its heartbeat lives
//   draughts:session:<account>    the node the account last connected to (kept a day)
//
// On every beat the node also looks for nodes of the registry whose heartbeat has lapsed and
// claims their rooms (server/takeover).
//
// While Redis is down every call fails fast (a search stays on this node, a message to
// another node is not sent) and the connections are made again when it is back.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/realtime/realtime_cluster.h"
#include "server/redis/redis_address.h"
#include "server/redis/redis_connection.h"
#include "server/redis/redis_pipe.h"
#include "server/redis/redis_subscriber.h"
#include "server/takeover/room_takeover.h"

namespace Server {

class RedisCluster : public IRealtimeCluster {
public:
    static constexpr std::chrono::milliseconds DEFAULT_HEARTBEAT{250};
    // Beats a node may miss before the others take its rooms.
    static constexpr int BEATS_MISSED = 4;

    RedisCluster(std::string nodeId, Redis::RedisAddress address,
                 std::chrono::milliseconds heartbeat = DEFAULT_HEARTBEAT);
    ~RedisCluster() override;

    const std::string& NodeId() const override { return _nodeId; }
    void Start(std::function<void(std::string message)> inbox) override;
    void Stop() override;
    bool SendTo(const std::string& node, std::string message, std::function<void()> lost = {}) override;
    std::optional<WaitingRoom> ClaimWaitingRoom(const std::string& key) override;
    void OfferWaitingRoom(const std::string& key, const std::string& room) override;
    void WithdrawWaitingRoom(const std::string& key, const std::string& room) override;
    std::optional<std::vector<NodeRooms>> ShareRooms(const std::string& ownRooms) override;
    std::optional<std::string> ClaimSession(const std::string& account) override;
    void RoomOpened(const std::string& room) override;
    void RoomClosed(const std::string& room) override;
    void ReportPlayers(std::size_t players) override;
    bool SaveRoom(const RoomRecord& record, std::function<void(SaveOutcome)> done) override;
    void ForgetRoom(const std::string& room) override;
    void OnTakeOver(std::function<void(RoomRecord)> adopt) override;
    TokenRoom ClaimRoomOfToken(const std::string& token) override;
    void HandOver() override;

    std::chrono::milliseconds AliveFor() const { return _beat * BEATS_MISSED; }

    // The inbox subscription is confirmed (for start-up checks and tests).
    bool WaitReady(std::chrono::milliseconds timeout);

private:
    void Beat();
    // The rooms of dead nodes: claimed, and handed to the service, on the heartbeat thread.
    void AdoptOrphans();
    bool ClaimAndAdopt(const OrphanRoom& orphan);

    std::string _nodeId;
    Redis::RedisAddress _address;
    Redis::RedisConnection _commands;
    Redis::RedisPipe _pipe;
    // The rooms' records on a pipe of their own: a move's relay to another node does not
    // wait behind another room's record, nor a record behind the relays.
    Redis::RedisPipe _records;
    std::unique_ptr<Redis::RedisSubscriber> _inbox;
    std::atomic<std::size_t> _players{0};
    std::chrono::milliseconds _beat;
    RoomTakeover _takeover;
    std::function<void(RoomRecord)> _adopt;
    std::atomic<bool> _handedOver{false};

    std::mutex _mutex;
    std::condition_variable _stopSignal;
    bool _stopping = false;
    std::thread _heartbeat;
};

}  // namespace Server
