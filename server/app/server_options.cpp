#include "server/app/server_options.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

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
    "  --threads N          network threads (default 2)\n"
    "  --rate-limit N       HTTP requests a second per client address, bursts of 2N\n"
    "                       (default 0: no limit)\n"
    "  --realtime-resume-seconds S\n"
    "                       how long a dropped realtime connection keeps its seat (default 20)\n"
    "  --realtime-rate N    messages a second per realtime connection (default 20)\n"
    "  --help               this text\n";

namespace {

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

}  // namespace

std::optional<ServerOptions> ParseServerOptions(int argc, char** argv, std::string& error) {
    ServerOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string_view(argv[++i]);
        };
        if (arg == "--help" || arg == "-h") {
            options.Help = true;
        } else if (arg == "--listen") {
            auto text = value();
            if (!text || !ParseListen(*text, options)) {
                error = "--listen needs HOST:PORT";
                return std::nullopt;
            }
        } else if (arg == "--data-dir") {
            auto text = value();
            if (!text || text->empty()) {
                error = "--data-dir needs a folder";
                return std::nullopt;
            }
            options.DataDir = std::string(*text);
        } else if (arg == "--db") {
            auto text = value();
            constexpr std::string_view scheme = "sqlite:";
            if (text && (text->starts_with("postgresql://") || text->starts_with("postgres://"))) {
                options.PostgresUri = std::string(*text);
                continue;
            }
            if (!text || !text->starts_with(scheme) || text->size() == scheme.size()) {
                error = "--db needs sqlite:PATH or postgresql://...";
                return std::nullopt;
            }
            options.DatabasePath = std::string(text->substr(scheme.size()));
        } else if (arg == "--db-pool") {
            auto text = value();
            int pool = 0;
            if (!text || !ParseInt(*text, pool) || pool < 1 || pool > 1000) {
                error = "--db-pool needs a number from 1 to 1000";
                return std::nullopt;
            }
            options.DatabasePool = pool;
        } else if (arg == "--threads") {
            auto text = value();
            int threads = 0;
            if (!text || !ParseInt(*text, threads) || threads < 1 || threads > 256) {
                error = "--threads needs a number from 1 to 256";
                return std::nullopt;
            }
            options.Threads = threads;
        } else if (arg == "--realtime-resume-seconds") {
            auto text = value();
            const std::string number = text ? std::string(*text) : std::string();
            char* end = nullptr;
            const double seconds = number.empty() ? -1 : std::strtod(number.c_str(), &end);
            if (!text || end != number.c_str() + number.size() || !(seconds >= 0.1 && seconds <= 3600)) {
                error = "--realtime-resume-seconds needs a number from 0.1 to 3600";
                return std::nullopt;
            }
            options.RealtimeResumeSeconds = seconds;
        } else if (arg == "--rate-limit") {
            auto text = value();
            int rate = 0;
            if (!text || !ParseInt(*text, rate) || rate < 0 || rate > 1000000) {
                error = "--rate-limit needs a number from 0 to 1000000";
                return std::nullopt;
            }
            options.RateLimit = rate;
        } else if (arg == "--realtime-rate") {
            auto text = value();
            int rate = 0;
            if (!text || !ParseInt(*text, rate) || rate < 1 || rate > 100000) {
                error = "--realtime-rate needs a number from 1 to 100000";
                return std::nullopt;
            }
            options.RealtimeMessagesPerSecond = rate;
        } else {
            error = "unknown option " + std::string(arg);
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
