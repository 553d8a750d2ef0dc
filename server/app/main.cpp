// draughts-server: the game backend over HTTP (accounts, coins, statistics, leaderboards)
// and the realtime room service over WebSocket, on one address. See docs/backend-api.md.
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/thread_pool.hpp>

#include "account_rules/account_service.h"
#include "account_rules/wallet_service.h"
#include "cli/command_line.h"
#include "rules/asset/rules_asset.h"
#include "rules/rules.h"
#include "server/api/backend_api.h"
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

// The realtime service's stakes through the wallet: its answers carry both balances.
class WalletMatchSettlement : public Server::IMatchSettlement {
public:
    explicit WalletMatchSettlement(std::shared_ptr<Server::StakeSettlement> stakes) : _stakes(std::move(stakes)) {}

    void HoldStakes(const std::string& matchId, const std::string& accountA, const std::string& accountB,
                    std::int64_t stake, const std::string& variant, Server::SettlementDone done) override {
        {
            std::lock_guard lock(_lock);
            _players[matchId] = {accountA, accountB};
        }
        _stakes->HoldStakes(
            matchId, accountA, accountB, stake,
            [accountA, accountB, done](const AccountRules::BackendResult<AccountRules::HoldAnswer>& answer) {
                Server::SettlementOutcome outcome;
                outcome.Ok = answer.Ok();
                if (answer.Error) outcome.Message = answer.Error->Message;
                if (outcome.Ok) outcome.Balances = {{accountA, answer.Value.BalanceA}, {accountB, answer.Value.BalanceB}};
                done(outcome);
            },
            variant);
    }
    void Settle(const std::string& matchId, const std::string& winner, const std::string& reason,
                Server::SettlementDone done) override {
        std::pair<std::string, std::string> players;
        {
            std::lock_guard lock(_lock);
            auto found = _players.find(matchId);
            if (found != _players.end()) {
                players = found->second;
                _players.erase(found);
            }
        }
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
    std::shared_ptr<Server::StakeSettlement> _stakes;
    std::mutex _lock;
    std::map<std::string, std::pair<std::string, std::string>> _players;  // match id -> accounts A, B
};

}  // namespace

namespace {
constexpr std::size_t DATABASE_THREADS = 64;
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
        auto api = std::make_shared<Server::BackendApi>(accounts, wallet, workers.get_executor());
        Server::ShutdownHooks shutdown;

        auto context = std::make_shared<Server::SessionContext>();
        context->Handler = [api](Server::HttpRequest&& request, Server::Respond respond) {
            api->Handle(std::move(request), std::move(respond));
        };
        context->Log = Server::StandardErrorLog();
        if (options.RateLimit > 0)
            context->Limiter = std::make_shared<Server::RateLimiter>(options.RateLimit);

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
