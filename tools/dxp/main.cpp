// draughts-dxp [RULE_ID] [--listen HOST:PORT]: the engine as a DXP Follower on a TCP port
// (default 127.0.0.1:27531, the protocol's port; port 0: any free one). Plays the games the
// connected program asks for, one connection at a time; International draughts by default.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "dxp_session.h"
#include "rules/asset/rules_asset.h"

namespace {

constexpr const char* kUsage =
    "Usage: draughts-dxp [RULE_ID] [--listen HOST:PORT]\n"
    "Plays as a DamExchange (DXP) Follower: waits for a program to connect and ask for a\n"
    "game (default rule: international).\n"
    "  --listen HOST:PORT   the IPv4 address to wait on (default 127.0.0.1:27531; port 0:\n"
    "                       any free port, printed at start)\n"
    "  --help               this text\n"
    "  --version            the version\n";

bool SendAll(int fd, const std::string& message) {
    std::string framed = message;
    framed += '\0';
    std::size_t sent = 0;
    while (sent < framed.size()) {
        const ssize_t n = send(fd, framed.data() + sent, framed.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// One connection: messages end with '\0'; each is answered in turn.
void Serve(int fd, const Search::Variant& variant) {
    Dxp::Session session(variant);
    std::string pending;
    char buffer[512];
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\0')) != std::string::npos;) {
            const std::string message = pending.substr(0, end);
            pending.erase(0, end + 1);
            for (const std::string& reply : session.Receive(message)) {
                if (!SendAll(fd, reply)) return;
            }
            if (session.Finished()) return;
        }
        if (pending.size() > 4096) return;  // no message is this long
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Cli::CommandLine cli("draughts-dxp", kUsage);
    std::string ruleId = "international", listen = "127.0.0.1:27531";
    bool named = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (const std::optional<int> done = cli.Standard(arg)) return *done;
        if (arg == "--listen") {
            if (i + 1 >= argc) return cli.Fail("--listen takes HOST:PORT");
            listen = argv[++i];
        } else if (arg.starts_with("-")) {
            return cli.UnknownOption(arg);
        } else if (named) {
            return cli.Fail("expected one rule id");
        } else {
            ruleId = arg;
            named = true;
        }
    }
    const std::size_t colon = listen.rfind(':');
    sockaddr_in address{};
    address.sin_family = AF_INET;
    int port = -1;
    try {
        if (colon == std::string::npos) throw 0;
        std::size_t used = 0;
        port = std::stoi(listen.substr(colon + 1), &used);
        if (used != listen.size() - colon - 1 || port < 0 || port > 65535) throw 0;
        if (inet_pton(AF_INET, listen.substr(0, colon).c_str(), &address.sin_addr) != 1) throw 0;
    } catch (...) {
        std::string problem = "--listen takes an IPv4 HOST:PORT, not '";
        problem += listen;
        problem += '\'';
        return cli.Fail(problem);
    }
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    try {
        const Rule* rule = Rules::Default().Find(ruleId);
        if (rule == nullptr) {
            std::string problem = "unknown rule id '";
            problem += ruleId;
            problem += '\'';
            return cli.Fail(problem);
        }
        const Search::Variant variant(*rule);
        const int server = socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (server < 0 || bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(server, 1) != 0) {
            std::perror("draughts-dxp: cannot listen");
            return 1;
        }
        socklen_t length = sizeof address;
        getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
        std::printf("listening on %s:%d\n", listen.substr(0, colon).c_str(), ntohs(address.sin_port));
        std::fflush(stdout);
        for (;;) {
            const int client = accept(server, nullptr, nullptr);
            if (client < 0) continue;
            Serve(client, variant);
            close(client);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "draughts-dxp: %s\n", e.what());
        return 1;
    }
}
