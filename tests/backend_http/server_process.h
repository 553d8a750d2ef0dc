/*
 * Runs the server as a child process and learns its port from the first line it prints into a
 * pipe. The constructor returns only once that line has been read, so the address getters are
 * valid from then on. Stop() ends and reaps the child, and the destructor calls it too. The folder
 * class supplies the data directory and must outlive the process that uses it.
 */
#pragma once
// The real draughts-server for a test: started on 127.0.0.1 on a port the system picks, with
// its data in a fresh temporary folder, its log in that folder, and stopped (SIGTERM, then
// SIGKILL after 10 s) when the object goes or Stop() is called.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace BackendHttpTests {

class TempFolder {
public:
    TempFolder() {
        // mkdtemp overwrites the six X in place, so it needs a writable string, which then holds
        // the real path.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "draughts-backend-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        _path = pattern;
    }
    ~TempFolder() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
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
        // The pointers refer into `args`, so they are taken only after its last insertion;
        // posix_spawn needs the closing null.
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);

        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe failed");
        const std::string log = dataDir + "/server-test.log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int spawned = posix_spawn(&_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's copy of the write end closed, read() reports end of file if the child
        // exits early, and the loop below can stop.
        close(out[1]);
        _stdout = out[0];
        if (spawned != 0) {
            // The destructor does not run when a constructor throws, so each failure path must
            // clean up by itself.
            close(_stdout);
            throw std::runtime_error(std::string("cannot start ") + argv[0]);
        }
        // The first line names the address it listens on.
        std::string text;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd fd{_stdout, POLLIN, 0};
            // Short waits of 100 ms let the loop check its 10 s deadline even when the server
            // prints nothing.
            if (poll(&fd, 1, 100) <= 0) continue;
            char buffer[256];
            const ssize_t got = read(_stdout, buffer, sizeof buffer);
            if (got <= 0) break;
            text.append(buffer, std::size_t(got));
        }
        const auto colon = text.rfind(':', text.find('\n'));
        if (text.find("listening on") == std::string::npos || colon == std::string::npos) {
            Stop();
            throw std::runtime_error("draughts-server did not start: \"" + text + "\"");
        }
        _port = std::stoi(text.substr(colon + 1));
    }
    ~ServerProcess() { Stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int Port() const { return _port; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(_port); }
    std::string BaseUrl() const { return "http://" + Address(); }
    bool Running() const { return _pid > 0; }

    // Returns the exit status (-1 when it had to be killed or was not running).
    int Stop() {
        // After a stop `_pid` is -1, so a second call returns here. The guard also matters because
        // kill() with -1 would signal every process it may reach.
        if (_pid <= 0) return -1;
        kill(_pid, SIGTERM);
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        pid_t done = 0;
        // WNOHANG makes waitpid return 0 while the child still runs, so it is polled every 5 ms.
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
        // A normal exit with code 0 gives 0; a child ended by a signal has no exit code and gives
        // -1.
        return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t _pid = -1;
    int _stdout = -1;
    int _port = 0;
};

}  // namespace BackendHttpTests
