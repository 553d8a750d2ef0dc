#pragma once
// The realtime service's cluster over one Redis: each node's inbox is a pub/sub channel,
// the waiting searches are lists, and a heartbeat keeps the node listed as alive.
//
//   draughts:nodes                hash  node id -> when it started (the registry)
//   draughts:alive:<node>         the node's players online; expires 3 s after its last beat
//   draughts:node:<node>          channel: the node's inbox
//   draughts:waiting:<search>     list of "node\nroom": rooms with one player waiting
//   draughts:room-home            hash  room -> the node its match runs on
//   draughts:rooms:<node>         the node's listed rooms (JSON), read while its heartbeat lives
//   draughts:session:<account>    the node the account last connected to (kept a day)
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

namespace Server {

class RedisCluster : public IRealtimeCluster {
public:
    static constexpr std::chrono::milliseconds HEARTBEAT{1000};
    static constexpr std::chrono::milliseconds ALIVE_FOR{3000};

    RedisCluster(std::string nodeId, Redis::RedisAddress address);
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

    // The inbox subscription is confirmed (for start-up checks and tests).
    bool WaitReady(std::chrono::milliseconds timeout);

private:
    void Beat();

    std::string _nodeId;
    Redis::RedisAddress _address;
    Redis::RedisConnection _commands;
    Redis::RedisPipe _pipe;
    std::unique_ptr<Redis::RedisSubscriber> _inbox;
    std::atomic<std::size_t> _players{0};

    std::mutex _mutex;
    std::condition_variable _stopSignal;
    bool _stopping = false;
    std::thread _heartbeat;
};

}  // namespace Server
