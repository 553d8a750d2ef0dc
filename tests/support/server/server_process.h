#pragma once
// The real draughts-server for a test: started on 127.0.0.1 on a port the system picks, with
// its data in a folder the test gives (a TempFolder), its stderr in server.log there, and
// stopped (SIGTERM, then SIGKILL after 10 s) when the object goes or Stop() is called.
// The program is DRAUGHTS_SERVER_PATH, defined by the test target.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace TestSupport {

// A fresh folder under the system's temporary folder, removed with all it holds.
class TempFolder {
public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "draughts-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        _path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return _path; }

private:
    std::string _path;
};

class ServerProcess {
public:
    // `dataDir` must outlive the process; extra options are appended to the command line.
    explicit ServerProcess(const std::string& dataDir, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {DRAUGHTS_SERVER_PATH, "--listen", "127.0.0.1:0",
                                         "--data-dir", dataDir};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);

        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe failed");
        _log = dataDir + "/server.log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, _log.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int spawned = posix_spawn(&_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        // Kept open until the stop: a later line on stdout must not meet a closed pipe.
        _stdout = out[0];
        if (spawned != 0) {
            _pid = -1;
            close(_stdout);
            _stdout = -1;
            throw std::runtime_error(std::string("cannot start ") + argv[0]);
        }
        // The first line names the address it listens on.
        std::string text;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd fd{_stdout, POLLIN, 0};
            if (poll(&fd, 1, 100) <= 0) continue;
            char buffer[256];
            const ssize_t got = read(_stdout, buffer, sizeof buffer);
            if (got <= 0) break;
            text.append(buffer, std::size_t(got));
        }
        const auto colon = text.rfind(':', text.find('\n'));
        if (text.find("listening on") == std::string::npos || colon == std::string::npos) {
            Kill();
            throw std::runtime_error("draughts-server did not start: \"" + text + "\"");
        }
        _port = static_cast<unsigned short>(std::stoi(text.substr(colon + 1)));
    }
    ~ServerProcess() { Stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    unsigned short Port() const { return _port; }
    pid_t Pid() const { return _pid; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(_port); }
    std::string BaseUrl() const { return "http://" + Address(); }
    const std::string& LogPath() const { return _log; }
    bool Running() const { return _pid > 0; }

    // SIGTERM and the exit status (-1 when it did not exit by itself within 10 s and was
    // killed, or was not running).
    int Stop() { return End(SIGTERM); }
    // SIGKILL: the process gets no chance to tidy up.
    void Kill() { End(SIGKILL); }

private:
    int End(int signal) {
        if (_pid <= 0) return -1;
        kill(_pid, signal);
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        pid_t done = 0;
        while ((done = waitpid(_pid, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (done == 0) {
            kill(_pid, SIGKILL);
            waitpid(_pid, &status, 0);
            status = -1;
        }
        _pid = -1;
        if (_stdout >= 0) close(_stdout);
        _stdout = -1;
        return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t _pid = -1;
    int _stdout = -1;
    unsigned short _port = 0;
    std::string _log;
};

}  // namespace TestSupport
