#pragma once
// The engine's side of the Hub protocol (version 2), the text protocol 10x10 draughts
// programs speak to graphical interfaces: lines "command arg=value arg="quoted value" flag",
// an initialisation (hub, set-param, init), then searches set up by pos, level and go, with
// info lines while the engine thinks and a done line with its move. The search runs on a
// thread of its own, so stop and ping are answered while it thinks. See
// docs/engine-protocol.md for what this engine reads and writes.
//
// The protocol's colours are those of the standard notation: White moves first and starts
// on the high squares. That side is this project's Black.
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "search/engine.h"

namespace Hub {

// One line split into its command and arguments (a flag has an empty value).
struct Line {
    std::string command;
    std::vector<std::pair<std::string, std::string>> arguments;

    std::optional<std::string> Get(const std::string& name) const;
};
Line Parse(const std::string& text);

// "Wbbb...e...www": the side to move, then every square in number order: w b (men),
// W B (kings), e (empty). Throws std::invalid_argument naming what is wrong.
Search::Position ReadPosition(const Search::Variant& variant, const std::string& text);
std::string WritePosition(const Search::Variant& variant, const Search::Position& position);
// "32-28", or a capture as from x to x every piece taken ("28x19x23").
std::string WriteMove(const Search::Variant& variant, const Search::Move& move);
// The legal move the text names; throws std::invalid_argument when there is none.
Search::Move ReadMove(const Search::Variant& variant, const Search::Position& position,
                      const std::string& text);

class Session {
public:
    Session(const Search::Variant& variant, std::ostream& out);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // One line from the interface. Returns false once it said quit.
    bool Handle(const std::string& line);
    // Until the running search, if any, has written its done line.
    void WaitForSearch();

private:
    void Write(const std::string& line);
    void Go();
    void StopSearch();

    const Search::Variant& _v;
    std::ostream& _out;
    std::mutex _writing;
    Search::Engine _engine;
    std::thread _search;
    Search::Position _position;
    Search::GameHistory _history;  // the game up to the position: repetitions, draw counts
    Search::Limits _limits;
};

}  // namespace Hub
