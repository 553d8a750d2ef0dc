#include "external.h"

#include <csignal>
#include <cstring>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace EngineMatch {

namespace {

std::string ReadLine(std::FILE* in) {
    std::string line;
    for (int c; (c = std::fgetc(in)) != EOF;) {
        if (c == '\n') return line;
        line += static_cast<char>(c);
    }
    if (line.empty()) throw std::runtime_error("the engine ended: its output closed");
    return line;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\r') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

}  // namespace

ExternalPlayer::ExternalPlayer(const Search::Variant& variant, const std::string& program,
                               const std::string& settings)
    : _v(variant) {
    int down[2], up[2];  // down: to the engine, up: from it
    if (pipe(down) != 0) throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    if (pipe(up) != 0) {
        close(down[0]);
        close(down[1]);
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, down[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, up[1], STDOUT_FILENO);
    for (int fd : {down[0], down[1], up[0], up[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    const std::string rule = variant.Rule().Id();
    std::vector<std::string> args = {program, "--serve", rule};
    if (!settings.empty()) args.push_back(settings);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int error = posix_spawn(&_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(down[0]);
    close(up[1]);
    if (error != 0) {
        close(down[1]);
        close(up[0]);
        throw std::runtime_error(program + ": " + std::strerror(error));
    }
    _to = fdopen(down[1], "w");
    _from = fdopen(up[0], "r");
    // A dead engine must end the game with an error, not the whole match with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
}

ExternalPlayer::~ExternalPlayer() {
    if (_to != nullptr) {
        std::fputs("quit\n", _to);
        std::fclose(_to);
    }
    if (_from != nullptr) std::fclose(_from);
    if (_pid > 0) waitpid(_pid, nullptr, 0);
}

Search::Move ExternalPlayer::Choose(const Search::Position& position,
                                    const std::vector<Search::Position>& earlier) {
    std::string line = "go ";
    line += Search::ToFen(_v, position);
    for (const Search::Position& p : earlier) {
        line += ' ';
        line += Search::ToFen(_v, p);
    }
    line += '\n';
    if (std::fputs(line.c_str(), _to) < 0 || std::fflush(_to) != 0) {
        throw std::runtime_error("the engine ended: its input closed");
    }
    const std::string answer = ReadLine(_from);
    const std::vector<std::string> words = Words(answer);
    if (words.size() != 2 || words[0] != "move") throw std::runtime_error("the engine answered '" + answer + "'");
    Search::MoveList moves;
    Search::GenerateMoves(_v, position, moves);
    for (const Search::Move& m : moves) {
        if (Search::MoveText(_v, m) == words[1]) return m;
    }
    throw std::runtime_error("the engine's move " + words[1] + " is not legal");
}

int Serve(const Search::Variant& v, const EngineSettings& settings, std::FILE* in, std::FILE* out) {
    Search::Engine engine(v, settings.hashBits, settings.features);
    std::shared_ptr<const Endgame::Database> tables;
    if (settings.tables) {
        tables = SharedTables(v);
        engine.SetEndgame(tables.get());
    }
    for (;;) {
        std::string line;
        try {
            line = ReadLine(in);
        } catch (const std::runtime_error&) {
            return 0;
        }
        const std::vector<std::string> words = Words(line);
        if (words.empty()) continue;
        if (words[0] == "quit") return 0;
        if (words[0] != "go" || words.size() < 2) {
            std::fprintf(out, "error unknown command '%s'\n", line.c_str());
            std::fflush(out);
            continue;
        }
        try {
            const Search::Position position = Search::FromFen(v, words[1]);
            std::vector<Search::Position> earlier;
            for (std::size_t i = 2; i < words.size(); ++i) earlier.push_back(Search::FromFen(v, words[i]));
            const Search::Result result = engine.Think(position, settings.limits, HistoryOf(v, earlier, position));
            if (result.hasMove) std::fprintf(out, "move %s\n", Search::MoveText(v, result.best).c_str());
            else std::fprintf(out, "error no legal move\n");
        } catch (const std::exception& e) {
            std::fprintf(out, "error %s\n", e.what());
        }
        std::fflush(out);
    }
}

}  // namespace EngineMatch
