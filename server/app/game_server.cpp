#include "server/app/game_server.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/asio/post.hpp>

#include "account_rules/account_service.h"
#include "account_rules/wallet_service.h"
#include "rules/asset/rules_asset.h"
#include "rules/rules.h"
#include "server/api/backend_api.h"
#include "paths/install_paths.h"
#include "server/api/stake_settlement.h"
#include "server/cluster/redis_cluster.h"
#include "server/app/account_store_choice.h"
#include "server/app/wallet_match_settlement.h"
#include "server/http/connection_limits.h"
#include "server/http/listener.h"
#include "server/http/request_log.h"
#include "server/realtime/match_catalogue.h"
#include "server/realtime/match_settlement.h"
#include "server/realtime/realtime_service.h"

namespace Server {
namespace net = boost::asio;

namespace {

constexpr std::size_t DATABASE_THREADS = 64;
constexpr std::chrono::seconds STOP_GRACE{10};
// Descriptors kept for the server's own files (database, listener, timers, logs) and for
// answering connections over the limit.
constexpr std::size_t OWN_DESCRIPTORS = 64;
constexpr std::size_t REFUSAL_PLACES = 16;
constexpr std::chrono::seconds TRIM_PERIOD{30};

// The connection limit stays below the open-file limit, whatever was asked for.
ConnectionLimitSettings ConnectionLimitsFor(long asked, int perAddress) {
    ConnectionLimitSettings settings;
    settings.RefusalPlaces = REFUSAL_PLACES;
    settings.MaxPerAddress = static_cast<std::size_t>(perAddress);
    rlimit files{};
    std::size_t fit = 0;
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        const std::size_t open = static_cast<std::size_t>(files.rlim_cur);
        const std::size_t reserved = OWN_DESCRIPTORS + REFUSAL_PLACES;
        fit = open > reserved + 16 ? open - reserved : 16;
    }
    settings.MaxConnections = fit;
    if (asked > 0 && (fit == 0 || static_cast<std::size_t>(asked) < fit))
        settings.MaxConnections = static_cast<std::size_t>(asked);
    return settings;
}

ApiLimits ApiLimitsFor(const ServerOptions& options) {
    ApiLimits limits;
    limits.NewAccountsPerAddress = options.NewAccountsPerMinute;
    limits.LoginsPerAccount = options.LoginsPerMinute;
    return limits;
}

std::shared_ptr<AccountRules::AccountStore> OpenStore(const ServerOptions& options) {
    std::filesystem::create_directories(options.DataDir);
    return OpenAccountStore(options);
}

// The wallet, with the variants a match against the computer is replayed with: read now, so
// a server without its rules file stops at once instead of failing its first match.
std::shared_ptr<AccountRules::WalletService> OpenWallet(
    const ServerOptions& options, std::shared_ptr<AccountRules::AccountStore> store) {
    auto wallet = std::make_shared<AccountRules::WalletService>(
        std::move(store), AccountRules::WalletSettings{},
        [rules = &Rules::Default()](const std::string& id) { return rules->Find(id); });
    // The matches a stopped server could not finish: their stakes go back before anyone can
    // play again, each refund in the ledger of both players. A node of a cluster (Redis) may
    // share the store with other nodes' live matches, so only a lone node refunds at start.
    if (options.RedisUri.empty()) {
        auto refunded = wallet->RefundOpenHolds("server_restart");
        if (!refunded.empty())
            std::fprintf(stderr, "draughts-server: refunded the stakes of %zu unfinished matches\n",
                         refunded.size());
    }
    return wallet;
}

// A name such as "localhost" is looked up; its first address is served.
net::ip::tcp::endpoint Resolve(net::io_context& ioc, const ServerOptions& options) {
    net::ip::tcp::resolver resolver(ioc);
    return resolver
        .resolve(options.ListenHost, std::to_string(options.ListenPort),
                 net::ip::resolver_base::passive | net::ip::resolver_base::numeric_service)
        ->endpoint();
}

}  // namespace

GameServer::GameServer(const ServerOptions& options)
    : _threads(options.Threads),
      _store(OpenStore(options)),
      _accounts(std::make_shared<AccountRules::AccountService>(_store)),
      _wallet(OpenWallet(options, _store)),
      _ioc(options.Threads),
      _workers(DATABASE_THREADS),
      _api(std::make_shared<BackendApi>(_accounts, _wallet, _workers.get_executor(),
                                        ApiLimitsFor(options))),
      _context(std::make_shared<SessionContext>()),
      _trim(_ioc) {
    WireHttp(options);
    WireRealtime(options);
    Listen(options);
}

GameServer::~GameServer() {
    FinishStop();
}

void GameServer::WireHttp(const ServerOptions& options) {
    _context->Handler = [api = _api](HttpRequest&& request, Respond respond,
                                     const std::string& clientAddress) {
        api->Handle(std::move(request), std::move(respond), clientAddress);
    };
    _context->Log = StandardErrorLog();
    if (options.RateLimit > 0) _context->Limiter = std::make_shared<RateLimiter>(options.RateLimit);
    _context->Connections = std::make_shared<ConnectionLimits>(
        ConnectionLimitsFor(options.MaxConnections, options.MaxConnectionsPerAddress));
}

void GameServer::WireRealtime(const ServerOptions& options) {
    RealtimeSettings settings;
    settings.ResumeWindow =
        std::chrono::milliseconds(static_cast<long long>(options.RealtimeResumeSeconds * 1000));
    settings.MessagesPerSecond = options.RealtimeMessagesPerSecond;
    // A resumption whose room is on a node just killed waits for its heartbeat to lapse
    // (four beats), and a beat more for the scan.
    settings.TakeOverWait = std::chrono::milliseconds(options.HeartbeatMillis * (RedisCluster::BEATS_MISSED + 2));
    // The refereed rooms: the variants and stake groups of the game's own asset files.
    settings.Matches = LoadMatchCatalogue(AssetsDirectory());
    settings.MatchSettings.TurnTime =
        std::chrono::milliseconds(static_cast<long long>(options.TurnSeconds * 1000));
    std::shared_ptr<IMatchSettlement> settlement;
    if (options.MemoryCoins >= 0)
        settlement = std::make_shared<MemoryMatchSettlement>(options.MemoryCoins);
    else
        settlement = std::make_shared<WalletMatchSettlement>(
            std::make_shared<StakeSettlement>(_wallet, _workers.get_executor()));
    RealtimeAccounts accounts;
    accounts.CheckToken = [service = _accounts](const std::string& id, const std::string& token) {
        return service->CheckRealtimeToken(id, token);
    };
    accounts.DisplayName = [service = _accounts](const std::string& id) {
        return service->DisplayNameOf(id);
    };
    accounts.FriendsOf = [service = _accounts](const std::string& id) {
        std::set<std::string> friends;
        if (auto account = service->Store().FindAccount(id))
            friends.insert(account->FriendIds.begin(), account->FriendIds.end());
        return friends;
    };
    accounts.OnDatabase = [database = _workers.get_executor()](std::function<void()> job) {
        net::post(database, std::move(job));
    };
    _realtime = std::make_shared<RealtimeService>(_ioc, settings, accounts, settlement);
    if (!options.RedisUri.empty()) JoinCluster(options);
    _context->Upgrade = _realtime->UpgradeHandler();
    _shutdown.Add([realtime = _realtime] { realtime->Stop(); });
}

void GameServer::JoinCluster(const ServerOptions& options) {
    auto address = Redis::RedisAddress::Parse(options.RedisUri, nullptr);
    if (!address) throw std::runtime_error("--redis: not a Redis address");
    std::string node = options.NodeId;
    if (node.empty()) {
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        node.append(host).append("-").append(std::to_string(getpid()));
    }
    _cluster = std::make_shared<RedisCluster>(node, *address, std::chrono::milliseconds(options.HeartbeatMillis));
    _realtime->UseCluster(_cluster);
    std::fprintf(stderr, "cluster: node %s, Redis at %s\n", node.c_str(), address->Describe().c_str());
}

void GameServer::Listen(const ServerOptions& options) {
    try {
        _listener = std::make_shared<Listener>(_ioc, Resolve(_ioc, options), _context);
    } catch (const boost::system::system_error& e) {
        throw std::runtime_error("cannot listen on " + options.ListenHost + ":" +
                                 std::to_string(options.ListenPort) + ": " + e.code().message());
    }
    _shutdown.Add([listener = _listener] { listener->Stop(); });
}

void GameServer::StopOnSignals() {
    _signals.emplace(_ioc, SIGINT, SIGTERM);
    _signals->async_wait([this](const boost::system::error_code& ec, int) {
        if (!ec) Stop();
    });
}

void GameServer::Start() {
    _realtime->Run();
    // A node starts without Redis too: its searches stay on it until Redis is reached.
    if (_cluster && !_cluster->WaitReady(std::chrono::seconds(2)))
        std::fprintf(stderr, "cluster: Redis not reached yet; this node plays alone meanwhile\n");
    TrimMemoryLater();
    _shutdown.Add([this] { net::post(_trim.get_executor(), [this] { _trim.cancel(); }); });
    _listener->Run();
}

// Freed memory at the top of the heaps goes back to the system every half minute.
void GameServer::TrimMemoryLater() {
    _trim.expires_after(TRIM_PERIOD);
    _trim.async_wait([this](const boost::system::error_code& waited) {
        if (waited || _shutdown.Stopped()) return;
        malloc_trim(0);
        TrimMemoryLater();
    });
}

net::ip::tcp::endpoint GameServer::LocalEndpoint() const {
    return _listener->LocalEndpoint();
}

void GameServer::Run() {
    std::vector<std::thread> threads;
    for (int i = 1; i < _threads; ++i) threads.emplace_back([this] { _ioc.run(); });
    _ioc.run();
    for (auto& thread : threads) thread.join();
    FinishStop();
    _workers.join();
    std::fprintf(stderr, "draughts-server: stopped\n");
}

void GameServer::Stop() {
    {
        std::lock_guard lock(_stopLock);
        if (_stopping || _finished) return;
        _stopping = true;
    }
    // Stop accepting and let what is in flight finish; whatever has not finished in time is
    // cut off.
    std::fprintf(stderr, "draughts-server: stopping\n");
    _shutdown.RunAll();
    std::lock_guard lock(_stopLock);
    if (_finished) return;
    _watchdog = std::thread([this] {
        std::unique_lock wait(_stopLock);
        if (!_stopped.wait_for(wait, STOP_GRACE, [this] { return _finished; })) _ioc.stop();
    });
}

// The network threads have ended: the watchdog has nothing left to cut off.
void GameServer::FinishStop() {
    std::thread watchdog;
    {
        std::lock_guard lock(_stopLock);
        _finished = true;
        watchdog = std::move(_watchdog);
    }
    _stopped.notify_all();
    if (watchdog.joinable()) watchdog.join();
}

}  // namespace Server
