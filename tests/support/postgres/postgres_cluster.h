#pragma once
// A throw-away PostgreSQL cluster for a test executable: initdb in a temporary folder, the
// server listening only on a Unix socket in that folder, stopped and removed at exit. The
// server refuses to run as root, so under root the folder is handed to the `postgres` user
// (made by Debian's package; else `nobody`) and the programs run as that user. Where
// PostgreSQL is not installed or will not start, Available() is false and Reason() says why:
// the tests that need it skip with that reason, and the rest run.
//
// fsync is off: the tests kill draughts-server, never PostgreSQL, so what a committed
// transaction needs is that PostgreSQL acknowledged it, not that it reached the disk.
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace TestSupport {

// Pieces joined into one string (GCC 12 warns falsely on `literal + std::string` chains).
inline std::string Joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (auto piece : pieces) text += piece;
    return text;
}

class PostgresCluster {
public:
    // The one cluster of this test executable, started on first use.
    static PostgresCluster& Shared() {
        static PostgresCluster cluster;
        return cluster;
    }

    bool Available() const { return _running; }
    const std::string& Reason() const { return _reason; }

    // A new empty database; its libpq URI. Empty when the cluster is not available.
    std::string NewDatabase() {
        if (!_running) return {};
        static std::atomic<int> next{0};
        std::string name = Joined({"test", std::to_string(getpid()), "_", std::to_string(next++)});
        if (Run({Joined({_bin, "/createdb"}), "-h", _folder, "-U", USER, name}) != 0) return {};
        return Uri(name);
    }
    std::string Uri(const std::string& database) const {
        return Joined({"postgresql:///", database, "?host=", _folder, "&user=", USER});
    }
    // Stops the server at once, as a crash would (for tests of an outage); Start() again.
    bool Stop() {
        if (!_running) return false;
        _running = Run({Joined({_bin, "/pg_ctl"}), "-D", Joined({_folder, "/data"}), "-m",
                        "immediate", "-w", "stop"}) != 0;
        return !_running;
    }
    bool Start() {
        _running = Run({Joined({_bin, "/pg_ctl"}), "-D", Joined({_folder, "/data"}), "-l",
                        Joined({_folder, "/server.log"}), "-o",
                        Joined({"-k ", _folder, " -c listen_addresses='' -c fsync=off"}), "-w",
                        "start"}) == 0;
        return _running;
    }
    ~PostgresCluster() {
        if (_running) Stop();
        std::error_code ignored;
        if (!_folder.empty()) std::filesystem::remove_all(_folder, ignored);
    }

private:
    static constexpr const char* USER = "draughts";

    PostgresCluster() {
        _bin = FindBinaries();
        if (_bin.empty()) {
            _reason = "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb)";
            return;
        }
        std::string pattern = "/tmp/draughts-pg-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            _reason = "no temporary folder";
            return;
        }
        _folder = pattern;
        if (geteuid() == 0 && !HandOver()) return;
        if (Run({Joined({_bin, "/initdb"}), "-D", Joined({_folder, "/data"}), "-A", "trust", "-U",
                 USER, "-E", "UTF8", "--no-sync"}) != 0) {
            _reason = "initdb failed";
            return;
        }
        if (!Start())
            _reason = Joined({"the PostgreSQL server did not start (see ", _folder, "/server.log)"});
    }

    static std::string FindBinaries() {
        if (const char* dir = getenv("DRAUGHTS_PG_BINDIR")) return dir;
        std::vector<std::string> found;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error))
            if (std::filesystem::exists(entry.path() / "bin/initdb"))
                found.push_back((entry.path() / "bin").string());
        std::sort(found.begin(), found.end());
        return found.empty() ? std::string() : found.back();
    }

    // Under root: the folder and the server belong to an unprivileged user.
    bool HandOver() {
        passwd* user = getpwnam("postgres");
        if (!user) user = getpwnam("nobody");
        if (!user || chown(_folder.c_str(), user->pw_uid, user->pw_gid) != 0) {
            _reason = "no unprivileged user to run PostgreSQL as";
            return false;
        }
        _uid = user->pw_uid;
        _gid = user->pw_gid;
        return true;
    }

    // Runs a program (as the unprivileged user under root), its output to the cluster's log.
    int Run(std::vector<std::string> args) const {
        pid_t child = fork();
        if (child < 0) return -1;
        if (child == 0) {
            if (_uid != 0) {
                if (setgroups(0, nullptr) != 0 || setgid(_gid) != 0 || setuid(_uid) != 0) _exit(126);
            }
            std::string log = Joined({_folder, "/commands.log"});
            if (FILE* out = fopen(log.c_str(), "a")) {
                dup2(fileno(out), 1);
                dup2(fileno(out), 2);
            }
            std::vector<char*> argv;
            for (auto& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string _bin, _folder, _reason;
    uid_t _uid = 0;
    gid_t _gid = 0;
    bool _running = false;
};

}  // namespace TestSupport
