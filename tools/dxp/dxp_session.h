#pragma once
// The engine's side of DXP (the DamExchange protocol), the message protocol draughts
// programs play matches over, as the Follower: the other program (the Initiator) asks for a
// game with GAMEREQ, this engine accepts with GAMEACC, then both send MOVE messages in turn
// until one sends GAMEEND and the other confirms it. Messages are ASCII strings of 1 to 127
// characters; over TCP each ends with a '\0' (the socket loop is in main.cpp). What this
// engine reads and writes is in docs/engine-protocol.md.
//
// The protocol's colours are those of the standard notation: White ('W') moves first and
// starts on the high squares; that side is this project's Black. Black is 'Z' (zwart).
#include <string>
#include <vector>

#include "search/engine.h"

namespace Dxp {

class Session {
public:
    // limits: the engine's bound a move when the game request sets no clock (tests);
    // otherwise each move gets its share of the time left.
    explicit Session(const Search::Variant& variant, const Search::Limits& limits = {});

    // One message from the other program; returns the messages to send back, in order.
    std::vector<std::string> Receive(const std::string& message);
    // Whether the other program asked to stop for good (GAMEEND with stop code 1).
    bool Finished() const { return _finished; }
    bool Playing() const { return _playing; }
    const Search::Position& Position() const { return _position; }

private:
    std::vector<std::string> GameRequest(const std::string& message);
    std::vector<std::string> Move(const std::string& message);
    // Our move, or our GAMEEND when we have none.
    std::vector<std::string> Reply();
    void Play(const Search::Move& move);

    const Search::Variant& _v;
    Search::Engine _engine;
    Search::Limits _fixed;
    bool _playing = false, _finished = false, _clock = false;
    Search::Side _ours = Search::White;
    Search::Position _position;
    Search::GameHistory _history;
    double _secondsLeft = 0;
    int _movesLeft = 0;  // to the move limit, 0: none
};

// "M0012061100"-style move text for our move (seconds used, from, to, pieces taken).
std::string MoveMessage(const Search::Variant& variant, const Search::Move& move, int seconds);

}  // namespace Dxp
