#pragma once
// draughts-server as one object: the account store (SQLite or PostgreSQL, as --db says), the
// account rules and the wallet over it, the HTTP API, the realtime service and the listener,
// wired on one io_context. The constructor opens the database (refunding the stakes of matches
// a stopped server left open, on SQLite) and binds the address (either may throw
// std::runtime_error); Start begins accepting, Run serves on the network threads until the
// server has stopped, and Stop, from any thread or a signal, stops accepting and lets what is
// in flight finish, cutting off whatever is still running 10 s later.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include "server/app/server_options.h"
#include "server/http/http_session.h"
#include "server/http/shutdown_hooks.h"

namespace AccountRules {
class AccountService;
class AccountStore;
class WalletService;
}  // namespace AccountRules

namespace Server {

class BackendApi;
class Listener;
class RealtimeService;
class RedisCluster;

class GameServer {
public:
    // Takes the options with their default paths filled in (ApplyDefaultPaths).
    explicit GameServer(const ServerOptions& options);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // SIGINT and SIGTERM call Stop. Before Run.
    void StopOnSignals();
    // Starts the realtime service's timer and the accepting; nothing is served before Run.
    void Start();
    // The bound address (the real port when 0 was asked for).
    boost::asio::ip::tcp::endpoint LocalEndpoint() const;
    // Serves on the options' number of threads (this one among them) and returns once the
    // server has stopped and the database calls in flight have ended.
    void Run();
    // Thread-safe; only the first call does anything.
    void Stop();

private:
    void WireHttp(const ServerOptions& options);
    void WireRealtime(const ServerOptions& options);
    void Listen(const ServerOptions& options);
    void JoinCluster(const ServerOptions& options);
    void TrimMemoryLater();
    void FinishStop();

    const int _threads;
    // Declared before the threads that use it, so it closes after they have stopped.
    std::shared_ptr<AccountRules::AccountStore> _store;
    std::shared_ptr<AccountRules::AccountService> _accounts;
    std::shared_ptr<AccountRules::WalletService> _wallet;
    boost::asio::io_context _ioc;
    // Database calls wait on commits; they get their own threads so the network ones never
    // block on a disk. Most of them sleep until the group commit that holds their write is
    // done, and the more writes wait, the more one disk flush carries.
    boost::asio::thread_pool _workers;
    std::shared_ptr<BackendApi> _api;
    ShutdownHooks _shutdown;
    std::shared_ptr<SessionContext> _context;
    std::shared_ptr<RealtimeService> _realtime;
    std::shared_ptr<RedisCluster> _cluster;  // with --redis
    std::shared_ptr<Listener> _listener;
    boost::asio::steady_timer _trim;  // hands freed memory back to the system now and then

    // The stop: the watchdog cuts off what has not finished in time.
    std::mutex _stopLock;
    std::condition_variable _stopped;
    bool _stopping = false;
    bool _finished = false;
    std::thread _watchdog;
    std::optional<boost::asio::signal_set> _signals;
};

}  // namespace Server
