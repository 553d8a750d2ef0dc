// draughts-backend-load: measures the game backend of a running draughts-server on loopback.
// Simulated clients (one thread and one keep-alive connection each) run four phases, each
// for a fixed time: device logins that create accounts, user-data writes of each client's
// own account, wallet writes (coin-pack purchases: a ledger row and the balance in one
// transaction) and reads of the leaderboard's top 100. Prints one line per phase with the
// requests per second and the latency quantiles. Bounded in time and in requests; refuses
// any address that is not on the loopback interface.
#include <nlohmann/json.hpp>

#include <atomic>
#include <charconv>
#include <cstring>
#include <functional>
#include <iostream>
#include <thread>

#include "load_common.h"

namespace {

using namespace Load;
using nlohmann::json;

struct Options {
    std::string server = "127.0.0.1:7350";
    int clients = 32;
    double seconds = 5;
    long maxRequests = 2'000'000;  // per phase, a bound should the server be very fast
    std::string phases = "login,write,wallet,leaderboard";
};

const char* const USAGE =
    "Usage: draughts-backend-load [--server HOST:PORT] [--clients N] [--seconds S]\n"
    "                             [--max-requests N] [--phases login,write,wallet,leaderboard]\n"
    "Runs each phase for S seconds against a draughts-server on loopback (default\n"
    "127.0.0.1:7350, 32 clients, 5 s) and prints requests/s and latency per phase.\n"
    "--help prints this text, --version the version.\n";

struct PhaseResult {
    long ok = 0;
    long failed = 0;
    std::string firstError;
    Latencies latencies;
};

struct Client {
    std::unique_ptr<Connection> connection;
    std::string ticket;
    std::string accountId;
};

// Runs `step` on every client's thread until the time is up or the phase's bound is hit.
// `step` returns an empty text on success, else the error.
PhaseResult RunPhase(std::vector<Client>& clients, const Options& options,
                     const std::function<std::string(Client&, long)>& step, double& elapsed) {
    std::atomic<long> issued{0};
    std::vector<PhaseResult> results(clients.size());
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(options.seconds));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        threads.emplace_back([&, i] {
            PhaseResult& mine = results[i];
            for (long n = 0; Clock::now() < end; ++n) {
                if (issued.fetch_add(1) >= options.maxRequests) break;
                const auto before = Clock::now();
                std::string error = step(clients[i], n);
                mine.latencies.Add(Clock::now() - before);
                if (error.empty()) {
                    ++mine.ok;
                } else {
                    ++mine.failed;
                    if (mine.firstError.empty()) mine.firstError = error;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    PhaseResult total;
    for (PhaseResult& r : results) {
        total.ok += r.ok;
        total.failed += r.failed;
        if (total.firstError.empty()) total.firstError = r.firstError;
        total.latencies.Merge(r.latencies);
    }
    return total;
}

void Report(const std::string& phase, PhaseResult& result, double elapsed, int clients) {
    std::printf(
        "%-12s clients %4d  ok %8ld  failed %6ld  %9.0f req/s  p50 %7.2f ms  p99 %7.2f ms"
        "  max %8.2f ms\n",
        phase.c_str(), clients, result.ok, result.failed, result.ok / elapsed,
        result.latencies.Quantile(0.50), result.latencies.Quantile(0.99), result.latencies.Max());
    if (!result.firstError.empty())
        std::printf("             first error: %s\n", result.firstError.c_str());
    std::fflush(stdout);
}

std::string Describe(const Connection::Answer& answer) {
    if (answer.status == 0) return "no answer: " + answer.error;
    return "HTTP " + std::to_string(answer.status) + " " + answer.body.substr(0, 200);
}

// Logs a client in with a new device; keeps the ticket.
std::string LogIn(Client& client, const std::string& device) {
    auto [answer, body] = LogInNewDevice(*client.connection, device);
    if (answer.status != 200) return Describe(answer);
    if (!body.is_object() || !body.contains("session_ticket") ||
        !body["session_ticket"].is_string())
        return "login answer without a ticket";
    client.ticket = body["session_ticket"].get<std::string>();
    client.accountId = body.value("account_id", "");
    return {};
}

Target ReadOptions(int argc, char** argv, Options& options) {
    const OptionHandler option = [&](const std::string& name, const std::string& value,
                                     std::string& e) {
        if (name == "--phases") {
            options.phases = value;
            return true;
        }
        if (name == "--clients") return ReadNumber(name, value, options.clients, 1, 1024, e);
        if (name == "--seconds") return ReadNumber(name, value, options.seconds, 0.1, 120.0, e);
        if (name == "--max-requests")
            return ReadNumber(name, value, options.maxRequests, 1L, 100'000'000L, e);
        e = Cli::UnknownOptionText(name);
        return false;
    };
    return ReadCommandLine(argc, argv, "draughts-backend-load", USAGE, options.server, option);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const Target target = ReadOptions(argc, argv, options);
    auto wants = [&](const char* phase) { return options.phases.find(phase) != std::string::npos; };

    const std::string run = RunId();
    std::vector<Client> clients(std::size_t(options.clients));
    for (Client& client : clients) client.connection = std::make_unique<Connection>(target);
    std::printf("draughts-backend-load: %s, %d clients, %.1f s per phase, run %s, %u cores here\n",
                options.server.c_str(), options.clients, options.seconds, run.c_str(),
                std::thread::hardware_concurrency());

    // Every phase after the logins needs one session per client.
    int index = 0;
    for (Client& client : clients) {
        if (std::string e = LogIn(client, "load-" + run + "-c" + std::to_string(index++));
            !e.empty()) {
            std::fprintf(stderr, "draughts-backend-load: the first login failed: %s\n", e.c_str());
            return 1;
        }
    }

    double elapsed = 0;
    if (wants("login")) {
        std::atomic<long> devices{0};
        auto result = RunPhase(
            clients, options,
            [&](Client& client, long) {
                return LogIn(client, "load-" + run + "-" + std::to_string(devices.fetch_add(1)));
            },
            elapsed);
        Report("logins", result, elapsed, options.clients);
    }
    if (wants("write")) {
        auto result = RunPhase(
            clients, options,
            [&](Client& client, long n) {
                auto answer = client.connection->Send(
                    http::verb::put, "/v1/user-data",
                    json{{"data", {{"Progress", std::to_string(1000 + n)}}}}.dump(), client.ticket);
                return answer.status == 200 ? std::string() : Describe(answer);
            },
            elapsed);
        Report("data writes", result, elapsed, options.clients);
    }
    if (wants("wallet")) {
        std::atomic<long> purchases{0};
        auto result = RunPhase(
            clients, options,
            [&](Client& client, long) {
                const std::string key = run + "-" + std::to_string(purchases.fetch_add(1));
                auto answer = client.connection->Send(
                    http::verb::post, "/v1/coin-packs/purchase",
                    json{{"request_id", key}, {"product_id", 1}, {"purchase_token", "test-store:" + key}}
                        .dump(),
                    client.ticket);
                return answer.status == 200 ? std::string() : Describe(answer);
            },
            elapsed);
        Report("purchases", result, elapsed, options.clients);
    }
    if (wants("leaderboard")) {
        int rank = 0;
        for (Client& client : clients) {
            client.connection->Send(
                http::verb::put, "/v1/statistics",
                json{{"statistics", {{{"name", "Experience"}, {"value", 100 * (rank++ % 50)}}}}}
                    .dump(),
                client.ticket);
        }
        auto result = RunPhase(
            clients, options,
            [&](Client& client, long) {
                auto answer = client.connection->Send(
                    http::verb::get,
                    "/v1/leaderboards/Experience?start=0&max=100&profile=display_name,avatar_url",
                    "", client.ticket);
                return answer.status == 200 ? std::string() : Describe(answer);
            },
            elapsed);
        Report("leaderboard", result, elapsed, options.clients);
    }
    return 0;
}
