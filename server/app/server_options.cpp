#include "server/app/server_options.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "server/redis/redis_address.h"

namespace Server {

const char* const SERVER_USAGE =
    "Usage: draughts-server [options]\n"
    "  --listen HOST:PORT   address to serve on (default 127.0.0.1:7350; port 0: any free port)\n"
    "  --data-dir DIR       where the server keeps its data\n"
    "                       (default $XDG_DATA_HOME/draughts-server, else\n"
    "                       ~/.local/share/draughts-server)\n"
    "  --db sqlite:PATH     the database file (default DATA_DIR/accounts.sqlite3)\n"
    "  --db postgresql://USER@HOST:PORT/DATABASE\n"
    "                       keep the accounts on a PostgreSQL server instead (any libpq URI)\n"
    "  --db-pool N          PostgreSQL connections kept open (default 16)\n"
    "  --redis redis://HOST:PORT[/DB] or unix:///PATH\n"
    "                       run as one node of several sharing this Redis (and one\n"
    "                       PostgreSQL): matchmaking across the nodes (default: alone)\n"
    "  --node-id NAME       this node's name among them: letters, digits, '.', '_', '-'\n"
    "                       (default HOSTNAME-PID)\n"
    "  --heartbeat-ms N     how often the node tells the others it is alive (default 250);\n"
    "                       after four beats missed they take its matches over\n"
    "  --threads N          network threads (default 2)\n"
    "  --rate-limit N       HTTP requests a second per client address, bursts of 2N\n"
    "                       (default 0: no limit)\n"
    "  --realtime-resume-seconds S\n"
    "                       how long a dropped realtime connection keeps its seat (default 20)\n"
    "  --realtime-rate N    messages a second per realtime connection (default 20)\n"
    "  --max-connections N  open connections in all; over it a connection is answered 503\n"
    "                       (default 0: the open-file limit less 80, also the most it can be)\n"
    "  --max-connections-per-address N\n"
    "                       open connections from one client address (default 256; 0: no limit)\n"
    "  --new-accounts-per-minute N\n"
    "                       accounts created from one client address, a minute (default 30;\n"
    "                       0: no limit); more logins of new devices answer 429\n"
    "  --logins-per-minute N\n"
    "                       logins of one account, a minute (default 30; 0: no limit)\n"
    "  --turn-seconds S     a refereed match's turn, from 1 to 3600 (default 30; the server\n"
    "                       adds 2 s of grace)\n"
    "  --memory-coins N     move the stakes of refereed matches in memory instead of the\n"
    "                       wallet, every account starting with N coins (for tests)\n"
    "  --help               this text\n"
    "  --version            the version\n";

namespace {

bool ValidNodeId(std::string_view text) {
    if (text.empty() || text.size() > 64) return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return false;
    return true;
}

bool ParseInt(std::string_view text, int& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool ParseListen(std::string_view text, ServerOptions& options) {
    auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string_view host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);  // [::1]:7350
    int port = 0;
    if (!ParseInt(text.substr(colon + 1), port) || port < 0 || port > 65535) return false;
    options.ListenHost = std::string(host);
    options.ListenPort = static_cast<unsigned short>(port);
    return true;
}

using Value = std::optional<std::string_view>;  // an option's value, none when it is missing

// A whole number from low to high; false (leaving `out`) when missing or out of range.
bool ReadInt(Value text, int low, int high, int& out) {
    int value = 0;
    if (!text || !ParseInt(*text, value) || value < low || value > high) return false;
    out = value;
    return true;
}

bool ReadSeconds(Value text, double low, double high, double& out) {
    const std::string number = text ? std::string(*text) : std::string();
    char* end = nullptr;
    const double seconds = number.empty() ? -1 : std::strtod(number.c_str(), &end);
    if (!text || end != number.c_str() + number.size() || !(seconds >= low && seconds <= high))
        return false;
    out = seconds;
    return true;
}

// sqlite:PATH, or a PostgreSQL URI.
bool ReadDatabase(Value text, ServerOptions& options) {
    constexpr std::string_view scheme = "sqlite:";
    if (text && (text->starts_with("postgresql://") || text->starts_with("postgres://"))) {
        options.PostgresUri = std::string(*text);
        return true;
    }
    if (!text || !text->starts_with(scheme) || text->size() == scheme.size()) return false;
    options.DatabasePath = std::string(text->substr(scheme.size()));
    return true;
}

// The limits against floods share their range; 0 turns one off.
bool ReadFloodLimit(std::string_view arg, Value text, ServerOptions& options) {
    int number = 0;
    if (!ReadInt(text, 0, 10000000, number)) return false;
    if (arg == "--max-connections")
        options.MaxConnections = number;
    else if (arg == "--max-connections-per-address")
        options.MaxConnectionsPerAddress = number;
    else if (arg == "--new-accounts-per-minute")
        options.NewAccountsPerMinute = number;
    else
        options.LoginsPerMinute = number;
    return true;
}

// One option and its value; the complaint when it is not accepted, else empty.
std::string ReadOption(std::string_view arg, const std::function<Value()>& value,
                       ServerOptions& options) {
    if (arg == "--help" || arg == "-h") {
        options.Help = true;
    } else if (arg == "--version") {
        options.Version = true;
    } else if (arg == "--listen") {
        const Value text = value();
        if (!text || !ParseListen(*text, options)) return "--listen needs HOST:PORT";
    } else if (arg == "--data-dir") {
        const Value text = value();
        if (!text || text->empty()) return "--data-dir needs a folder";
        options.DataDir = std::string(*text);
    } else if (arg == "--db") {
        if (!ReadDatabase(value(), options)) return "--db needs sqlite:PATH or postgresql://...";
    } else if (arg == "--db-pool") {
        if (!ReadInt(value(), 1, 1000, options.DatabasePool))
            return "--db-pool needs a number from 1 to 1000";
    } else if (arg == "--redis") {
        const Value text = value();
        std::string why;
        if (!text || !Redis::RedisAddress::Parse(*text, &why)) {
            std::string message = "--redis needs redis://HOST:PORT[/DB] or unix:///PATH";
            if (!why.empty()) message.append(": ").append(why);
            return message;
        }
        options.RedisUri = std::string(*text);
    } else if (arg == "--node-id") {
        const Value text = value();
        if (!text || !ValidNodeId(*text))
            return "--node-id needs 1 to 64 letters, digits, '.', '_' or '-'";
        options.NodeId = std::string(*text);
    } else if (arg == "--heartbeat-ms") {
        if (!ReadInt(value(), 50, 10000, options.HeartbeatMillis))
            return "--heartbeat-ms needs a number from 50 to 10000";
    } else if (arg == "--threads") {
        if (!ReadInt(value(), 1, 256, options.Threads))
            return "--threads needs a number from 1 to 256";
    } else if (arg == "--realtime-resume-seconds") {
        if (!ReadSeconds(value(), 0.1, 3600, options.RealtimeResumeSeconds))
            return "--realtime-resume-seconds needs a number from 0.1 to 3600";
    } else if (arg == "--rate-limit") {
        if (!ReadInt(value(), 0, 1000000, options.RateLimit))
            return "--rate-limit needs a number from 0 to 1000000";
    } else if (arg == "--max-connections" || arg == "--max-connections-per-address" ||
               arg == "--new-accounts-per-minute" || arg == "--logins-per-minute") {
        if (!ReadFloodLimit(arg, value(), options))
            return std::string(arg) + " needs a number from 0 to 10000000";
    } else if (arg == "--realtime-rate") {
        if (!ReadInt(value(), 1, 100000, options.RealtimeMessagesPerSecond))
            return "--realtime-rate needs a number from 1 to 100000";
    } else if (arg == "--turn-seconds") {
        if (!ReadSeconds(value(), 1, 3600, options.TurnSeconds))
            return "--turn-seconds needs a number from 1 to 3600";
    } else if (arg == "--memory-coins") {
        int coins = 0;
        if (!ReadInt(value(), 0, std::numeric_limits<int>::max(), coins))
            return "--memory-coins needs a number from 0 up";
        options.MemoryCoins = coins;
    } else {
        return Cli::UnknownOptionText(arg);
    }
    return {};
}

}  // namespace

std::optional<ServerOptions> ParseServerOptions(int argc, char** argv, std::string& error) {
    ServerOptions options;
    for (int i = 1; i < argc; ++i) {
        const auto value = [&]() -> Value {
            if (i + 1 >= argc) return std::nullopt;
            return std::string_view(argv[++i]);
        };
        if (std::string problem = ReadOption(argv[i], value, options); !problem.empty()) {
            error = std::move(problem);
            return std::nullopt;
        }
    }
    return options;
}

void ApplyDefaultPaths(ServerOptions& options) {
    if (options.DataDir.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (xdg && *xdg)
            options.DataDir = std::string(xdg) + "/draughts-server";
        else if (home && *home)
            options.DataDir = std::string(home) + "/.local/share/draughts-server";
        else
            options.DataDir = "draughts-server-data";
    }
    if (options.DatabasePath.empty()) options.DatabasePath = options.DataDir + "/accounts.sqlite3";
}

}  // namespace Server
