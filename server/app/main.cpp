// draughts-server: the game backend over HTTP (accounts, coins, statistics, leaderboards)
// and the realtime room service over WebSocket, on one address. See docs/backend-api.md.
#include <malloc.h>

#include <cstdio>
#include <exception>
#include <string>

#include "cli/command_line.h"
#include "server/app/game_server.h"
#include "server/app/server_options.h"

namespace {

// The address as the operator reads it back (and scripts parse it): IPv6 in brackets.
void PrintListening(const boost::asio::ip::tcp::endpoint& bound) {
    std::string host = bound.address().to_string();
    if (bound.address().is_v6()) host = "[" + host + "]";
    std::printf("draughts-server listening on %s:%u\n", host.c_str(), bound.port());
    std::fflush(stdout);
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
    // back to the system now and then (GameServer trims it).
    mallopt(M_ARENA_MAX, 8);

    try {
        Server::GameServer server(options);
        server.StopOnSignals();
        server.Start();
        PrintListening(server.LocalEndpoint());
        server.Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "draughts-server: %s\n", e.what());
        return 1;
    }
    return 0;
}
