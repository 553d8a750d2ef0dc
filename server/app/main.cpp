// draughts-server: the game backend over HTTP (accounts, coins, statistics, leaderboards)
// and the realtime room service over WebSocket, on one address. See docs/backend-api.md.
#include <malloc.h>
#include <sys/resource.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include "account_rules/account_service.h"
#include "account_rules/wallet_service.h"
#include "cli/command_line.h"
#include "rules/asset/rules_asset.h"
#include "rules/rules.h"
#include "server/api/backend_api.h"
#include "server/http/connection_limits.h"
#include "server/api/stake_settlement.h"
#include "server/http/listener.h"
#include "server/http/request_log.h"
#include "server/http/shutdown_hooks.h"
#include "server/realtime/match_catalogue.h"
#include "server/realtime/realtime_service.h"
#include "server/app/server_options.h"
#include "server/app/account_store_choice.h"

namespace net = boost::asio;

namespace {

// The realtime service's stakes through the wallet: its answers carry both balances. Both
// calls run on the database threads, so a match's settlement waits for its hold to finish
// (a player may leave the moment the match starts).
class WalletMatchSettlement : public Server::IMatchSettlement {
public:
    explicit WalletMatchSettlement(std::shared_ptr<Server::StakeSettlement> stakes) : _stakes(std::move(stakes)) {}

    void HoldStakes(const std::string& matchId, const std::string& accountA, const std::string& accountB,
                    std::int64_t stake, const std::string& variant, Server::SettlementDone done) override {
        {
            std::lock_guard lock(_lock);
            _matches[matchId] = {{accountA, accountB}, true, {}};
        }
        _stakes->HoldStakes(
            matchId, accountA, accountB, stake,
            [this, matchId, accountA, accountB, done](const AccountRules::BackendResult<AccountRules::HoldAnswer>& answer) {
                Server::SettlementOutcome outcome;
                outcome.Ok = answer.Ok();
                if (answer.Error) outcome.Message = answer.Error->Message;
                if (outcome.Ok) outcome.Balances = {{accountA, answer.Value.BalanceA}, {accountB, answer.Value.BalanceB}};
                done(outcome);
                std::function<void()> waiting;
                {
                    std::lock_guard lock(_lock);
                    auto& match = _matches[matchId];
                    match.Holding = false;
                    waiting = std::move(match.WaitingSettle);
                }
                if (waiting) waiting();
            },
            variant);
    }
    void Settle(const std::string& matchId, const std::string& winner, const std::string& reason,
                Server::SettlementDone done) override {
        std::unique_lock lock(_lock);
        auto found = _matches.find(matchId);
        if (found != _matches.end() && found->second.Holding) {
            found->second.WaitingSettle = [this, matchId, winner, reason, done] { Settle(matchId, winner, reason, done); };
            return;
        }
        std::pair<std::string, std::string> players;
        if (found != _matches.end()) {
            players = found->second.Players;
            _matches.erase(found);
        }
        lock.unlock();
        _stakes->Settle(matchId, winner, reason,
                        [done, players](const AccountRules::BackendResult<AccountRules::SettleAnswer>& answer) {
                            Server::SettlementOutcome outcome;
                            outcome.Ok = answer.Ok();
                            if (answer.Error) outcome.Message = answer.Error->Message;
                            if (outcome.Ok) {
                                if (!answer.Value.Winner.empty()) outcome.CoinsMoved = answer.Value.Paid;
                                if (!players.first.empty())
                                    outcome.Balances = {{players.first, answer.Value.BalanceA},
                                                        {players.second, answer.Value.BalanceB}};
                            }
                            done(outcome);
                        });
    }

private:
    struct Match {
        std::pair<std::string, std::string> Players;  // accounts A, B
        bool Holding = false;                         // the hold has not finished yet
        std::function<void()> WaitingSettle;          // a settlement asked for meanwhile
    };
    std::shared_ptr<Server::StakeSettlement> _stakes;
    std::mutex _lock;
    std::map<std::string, Match> _matches;
};

}  // namespace

namespace {
constexpr std::size_t DATABASE_THREADS = 64;
// Descriptors kept for the server's own files (database, listener, timers, logs) and for
// answering connections over the limit.
constexpr std::size_t OWN_DESCRIPTORS = 64;
constexpr std::size_t REFUSAL_PLACES = 16;
constexpr std::chrono::seconds TRIM_PERIOD{30};

// The connection limit stays below the open-file limit, whatever was asked for.
Server::ConnectionLimitSettings ConnectionLimitsFor(long asked, int perAddress) {
    Server::ConnectionLimitSettings settings;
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
}  // namespace

int main(int argc, char** argv) {
    const Cli::CommandLine cli("draughts-server", Server::SERVER_USAGE);
    std::string error;
    auto parsed = Server::ParseServerOptions(argc, argv, error);
    if (!parsed) return cli.Fail(error);
    Server::ServerOptions options = *parsed;
    if (options.Help) return cli.Help();
    if (options.Version) return cli.ShowVersion();
    Server::ApplyDefaultPaths(options);
    // glibc gives each thread that meets contention an arena of its own (up to 8 a core) and
    // keeps what they freed: with 64 database threads the heap only grows. Eight arenas keep
    // nearly all of the throughput at less than two thirds of the memory; what is freed goes
    // back to the system now and then (below).
    mallopt(M_ARENA_MAX, 8);

    try {
        std::filesystem::create_directories(options.DataDir);
        // Declared before the threads that use it, so it closes after they have stopped.
        auto store = Server::OpenAccountStore(options);
        auto accounts = std::make_shared<AccountRules::AccountService>(store);
        // The variants a match against the computer is replayed with; read now, so a server
        // without its rules file stops at once instead of failing its first match.
        const Rules& rules = Rules::Default();
        auto wallet = std::make_shared<AccountRules::WalletService>(
            store, AccountRules::WalletSettings{},
            [&rules](const std::string& id) { return rules.Find(id); });
        // The matches a stopped server could not finish: their stakes go back before anyone
        // can play again, each refund in the ledger of both players. On a shared PostgreSQL
        // the open holds may be other nodes' live matches, so only the one-machine file
        // refunds at start.
        if (options.PostgresUri.empty()) {
            auto refunded = wallet->RefundOpenHolds("server_restart");
            if (!refunded.empty())
                std::fprintf(stderr,
                             "draughts-server: refunded the stakes of %zu unfinished matches\n",
                             refunded.size());
        }

        net::io_context ioc(options.Threads);
        // Database calls wait on commits; they get their own threads so the network ones
        // never block on a disk. Most of them sleep until the group commit that holds their
        // write is done, and the more writes wait, the more one disk flush carries.
        net::thread_pool workers(DATABASE_THREADS);
        Server::ApiLimits apiLimits;
        apiLimits.NewAccountsPerAddress = options.NewAccountsPerMinute;
        apiLimits.LoginsPerAccount = options.LoginsPerMinute;
        auto api = std::make_shared<Server::BackendApi>(accounts, wallet, workers.get_executor(), apiLimits);
        Server::ShutdownHooks shutdown;

        auto context = std::make_shared<Server::SessionContext>();
        context->Handler = [api](Server::HttpRequest&& request, Server::Respond respond,
                                 const std::string& clientAddress) {
            api->Handle(std::move(request), std::move(respond), clientAddress);
        };
        context->Log = Server::StandardErrorLog();
        if (options.RateLimit > 0)
            context->Limiter = std::make_shared<Server::RateLimiter>(options.RateLimit);
        context->Connections = std::make_shared<Server::ConnectionLimits>(
            ConnectionLimitsFor(options.MaxConnections, options.MaxConnectionsPerAddress));

        // realtime service wiring
        Server::RealtimeSettings realtimeSettings;
        realtimeSettings.ResumeWindow = std::chrono::milliseconds(
            static_cast<long long>(options.RealtimeResumeSeconds * 1000));
        realtimeSettings.MessagesPerSecond = options.RealtimeMessagesPerSecond;
        realtimeSettings.Matches = Server::LoadMatchCatalogue(AssetsDirectory());
        realtimeSettings.MatchSettings.TurnTime =
            std::chrono::milliseconds(static_cast<long long>(options.TurnSeconds * 1000));
        std::shared_ptr<Server::IMatchSettlement> settlement;
        if (options.MemoryCoins >= 0)
            settlement = std::make_shared<Server::MemoryMatchSettlement>(options.MemoryCoins);
        else
            settlement = std::make_shared<WalletMatchSettlement>(
                std::make_shared<Server::StakeSettlement>(wallet, workers.get_executor()));
        Server::RealtimeAccounts realtimeAccounts;
        realtimeAccounts.CheckToken = [accounts](const std::string& id, const std::string& token) {
            return accounts->CheckRealtimeToken(id, token);
        };
        realtimeAccounts.DisplayName = [accounts](const std::string& id) { return accounts->DisplayNameOf(id); };
        realtimeAccounts.FriendsOf = [accounts](const std::string& id) {
            std::set<std::string> friends;
            if (auto account = accounts->Store().FindAccount(id))
                friends.insert(account->FriendIds.begin(), account->FriendIds.end());
            return friends;
        };
        realtimeAccounts.OnDatabase = [database = workers.get_executor()](std::function<void()> job) {
            net::post(database, std::move(job));
        };
        auto realtime = std::make_shared<Server::RealtimeService>(ioc, realtimeSettings, realtimeAccounts,
                                                                 settlement);
        context->Upgrade = realtime->UpgradeHandler();
        realtime->Run();
        shutdown.Add([realtime] { realtime->Stop(); });

        // A name such as "localhost" is looked up; its first address is served.
        std::shared_ptr<Server::Listener> listener;
        try {
            net::ip::tcp::resolver resolver(ioc);
            net::ip::tcp::endpoint endpoint =
                resolver
                    .resolve(options.ListenHost, std::to_string(options.ListenPort),
                             net::ip::resolver_base::passive |
                                 net::ip::resolver_base::numeric_service)
                    ->endpoint();
            listener = std::make_shared<Server::Listener>(ioc, endpoint, context);
        } catch (const boost::system::system_error& e) {
            throw std::runtime_error("cannot listen on " + options.ListenHost + ":" +
                                     std::to_string(options.ListenPort) + ": " +
                                     e.code().message());
        }
        shutdown.Add([listener] { listener->Stop(); });

        // On a stop signal: stop accepting and let what is in flight finish; whatever has not
        // finished 10 s later is cut off.
        std::mutex stopLock;
        std::condition_variable stopped;
        bool finished = false;
        std::thread watchdog;
        net::signal_set signals(ioc, SIGINT, SIGTERM);
        signals.async_wait([&](const boost::system::error_code& ec, int) {
            if (ec) return;
            std::fprintf(stderr, "draughts-server: stopping\n");
            shutdown.RunAll();
            watchdog = std::thread([&] {
                std::unique_lock lock(stopLock);
                if (!stopped.wait_for(lock, std::chrono::seconds(10), [&] { return finished; }))
                    ioc.stop();
            });
        });

        // Freed memory at the top of the heaps goes back to the system every half minute.
        net::steady_timer trim(ioc);
        std::function<void()> trimLater = [&] {
            trim.expires_after(TRIM_PERIOD);
            trim.async_wait([&](const boost::system::error_code& waited) {
                if (waited || shutdown.Stopped()) return;
                malloc_trim(0);
                trimLater();
            });
        };
        trimLater();
        shutdown.Add([&trim] { net::post(trim.get_executor(), [&trim] { trim.cancel(); }); });

        listener->Run();
        auto bound = listener->LocalEndpoint();
        std::string host = bound.address().to_string();
        if (bound.address().is_v6()) host = "[" + host + "]";
        std::printf("draughts-server listening on %s:%u\n", host.c_str(), bound.port());
        std::fflush(stdout);

        std::vector<std::thread> threads;
        for (int i = 1; i < options.Threads; ++i) threads.emplace_back([&ioc] { ioc.run(); });
        ioc.run();
        for (auto& thread : threads) thread.join();
        {
            std::lock_guard lock(stopLock);
            finished = true;
        }
        stopped.notify_all();
        if (watchdog.joinable()) watchdog.join();
        workers.join();
        std::fprintf(stderr, "draughts-server: stopped\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "draughts-server: %s\n", e.what());
        return 1;
    }
    return 0;
}
