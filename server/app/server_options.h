#pragma once
// The operator's options of draughts-server.
#include <optional>
#include <string>

namespace Server {

struct ServerOptions {
    std::string ListenHost = "127.0.0.1";
    unsigned short ListenPort = 7350;  // 0: any free port (the chosen one is printed)
    std::string DataDir;               // default $XDG_DATA_HOME/draughts-server
    std::string DatabasePath;          // default DATA_DIR/accounts.sqlite3
    std::string PostgresUri;           // set: the accounts live on this PostgreSQL server
    int DatabasePool = 16;             // PostgreSQL connections kept open
    std::string RedisUri;              // set: one node of a cluster sharing this Redis
    std::string NodeId;                // the node's name in the cluster (default HOST-PID)
    int HeartbeatMillis = 250;         // the node's beat; four missed and its rooms are taken over
    int Threads = 2;
    int RateLimit = 0;  // HTTP requests a second per client address; 0: no limit
    double RealtimeResumeSeconds = 20;   // how long a dropped realtime seat waits
    int RealtimeMessagesPerSecond = 20;  // per realtime connection
    // Limits against floods; each 0 for none. Set well above what a real game reaches.
    long MaxConnections = 0;             // open connections in all; 0: just below the open-file limit
    int MaxConnectionsPerAddress = 256;  // open connections from one client address
    int NewAccountsPerMinute = 30;       // accounts created from one client address
    int LoginsPerMinute = 30;            // logins of one account
    double TurnSeconds = 30;             // a refereed match's turn
    long long MemoryCoins = -1;          // >= 0: stakes move in memory (not the wallet), each account starting here
    bool Help = false;
    bool Version = false;
};

// Parses the command line; on a bad option sets `error` and returns none.
std::optional<ServerOptions> ParseServerOptions(int argc, char** argv, std::string& error);
// Fills the data dir and database defaults from the environment.
void ApplyDefaultPaths(ServerOptions& options);

extern const char* const SERVER_USAGE;

}  // namespace Server
