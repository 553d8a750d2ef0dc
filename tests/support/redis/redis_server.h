#pragma once
// A throw-away redis-server for a test: its folder under the system's temporary folder, a
// Unix socket there and no TCP port (so parallel tests never meet), nothing saved to disk
// unless the test asks, stopped and removed when the object goes. Where redis-server is not
// installed or will not start, Available() is false and Reason() says why: the tests that
// need it skip with that reason, and the rest run.
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace TestSupport {

class RedisServer {
public:
    // `persist`: an append-only file in the folder, so Restart() keeps the data.
    explicit RedisServer(bool persist = false) : _persist(persist) {
        _binary = Find();
        if (_binary.empty()) {
            _reason = "redis-server is not installed";
            return;
        }
        std::string pattern =
            (std::filesystem::temp_directory_path() / "draughts-redis-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            _reason = "no temporary folder";
            return;
        }
        _folder = pattern;
        if (!Start()) _reason = "redis-server did not start (see " + _folder + "/redis.log)";
    }
    ~RedisServer() {
        Stop();
        std::error_code ignored;
        if (!_folder.empty()) std::filesystem::remove_all(_folder, ignored);
    }
    RedisServer(const RedisServer&) = delete;
    RedisServer& operator=(const RedisServer&) = delete;

    bool Available() const { return _child > 0; }
    const std::string& Reason() const { return _reason; }
    const std::string& Folder() const { return _folder; }
    std::string SocketPath() const { return _folder + "/redis.sock"; }
    std::string Uri() const { return "unix://" + SocketPath(); }

    // Ends the server at once (SIGKILL, as a crash would); Start() brings it back on the
    // same socket.
    void Stop() {
        if (_child <= 0) return;
        kill(_child, SIGKILL);
        int status = 0;
        waitpid(_child, &status, 0);
        _child = -1;
        std::error_code ignored;
        std::filesystem::remove(SocketPath(), ignored);
    }
    // Starts the server and waits (up to 5 s) for its socket.
    bool Start() {
        if (_child > 0) return true;
        std::vector<std::string> args = {_binary, "--port", "0", "--unixsocket", SocketPath(),
                                         "--unixsocketperm", "700", "--dir", _folder,
                                         "--logfile", _folder + "/redis.log", "--save", "",
                                         "--appendonly", _persist ? "yes" : "no",
                                         "--daemonize", "no"};
        _child = fork();
        if (_child < 0) return false;
        if (_child == 0) {
            // Started again mid-test, the server must not keep the test's sockets open.
            close_range(3, ~0U, 0);
            std::vector<char*> argv;
            for (auto& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return WaitForSocket();
    }

private:
    static std::string Find() {
        if (const char* path = getenv("DRAUGHTS_REDIS_SERVER")) return path;
        for (const char* path : {"/usr/bin/redis-server", "/usr/local/bin/redis-server"})
            if (access(path, X_OK) == 0) return path;
        return {};
    }

    // The socket's file is there from its bind on, before the server listens: only a
    // connection that goes through says it is ready.
    bool Accepts() const {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0) return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = SocketPath();
        if (path.size() >= sizeof(address.sun_path)) {
            close(fd);
            return false;
        }
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        close(fd);
        return connected;
    }

    bool WaitForSocket() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Accepts()) return true;
            int status = 0;
            if (waitpid(_child, &status, WNOHANG) == _child) {
                _child = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Stop();
        return false;
    }

    bool _persist;
    std::string _binary, _folder, _reason;
    pid_t _child = -1;
};

}  // namespace TestSupport
