#pragma once
// A player in another process: a build of draughts-match started as
// `PROGRAM --serve RULE_ID SETTINGS`, asked for each move over its standard input and
// output (the protocol is in docs/engine-protocol.md). Lets a match set two builds against
// each other.
#include <cstdio>
#include <string>
#include <sys/types.h>

#include "match.h"

namespace EngineMatch {

class ExternalPlayer : public Player {
public:
    // Throws std::runtime_error when the program cannot be started.
    ExternalPlayer(const Search::Variant& variant, const std::string& program,
                   const std::string& settings);
    ~ExternalPlayer() override;
    ExternalPlayer(const ExternalPlayer&) = delete;
    ExternalPlayer& operator=(const ExternalPlayer&) = delete;

    // Throws std::runtime_error when the program ends or answers with something that is not
    // a move of the position (an illegal move is left for the game to judge).
    Search::Move Choose(const Search::Position& position,
                        const std::vector<Search::Position>& earlier) override;

private:
    const Search::Variant& _v;
    pid_t _pid = -1;
    std::FILE* _to = nullptr;
    std::FILE* _from = nullptr;
};

// The other end: answers `go` lines on in with `move` lines on out until `quit` or the end
// of input. Returns the exit status.
int Serve(const Search::Variant& variant, const EngineSettings& settings, std::FILE* in, std::FILE* out);

}  // namespace EngineMatch
