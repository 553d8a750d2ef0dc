#include "dxp_session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace Dxp {

namespace {

constexpr const char* kName = "draughts";

std::string Padded(const std::string& name) {
    std::string text = name.substr(0, 32);
    text.resize(32, ' ');
    return text;
}

// GAMEACC with its acceptance code: 0 accepted, 1 another protocol version, 2 not this game.
std::string Accept(char code) {
    std::string text = "A";
    text += Padded(kName);
    text += code;
    return text;
}

std::string TwoDigits(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

int Digits(const std::string& s, std::size_t at, std::size_t count) {
    if (at + count > s.size()) throw std::invalid_argument("message too short");
    int n = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (s[i] < '0' || s[i] > '9') throw std::invalid_argument("a number expected");
        n = n * 10 + (s[i] - '0');
    }
    return n;
}

// The protocol's White is our Black (see the header).
Search::Side SideOf(char colour) {
    if (colour == 'W') return Search::Black;
    if (colour == 'Z') return Search::White;
    throw std::invalid_argument("a colour is W or Z");
}

}  // namespace

std::string MoveMessage(const Search::Variant& v, const Search::Move& m, int seconds) {
    char time[8];
    std::snprintf(time, sizeof time, "%04d", std::clamp(seconds, 0, 9999));
    std::string text = "M";
    text += time;
    text += TwoDigits(v.Number(m.from));
    text += TwoDigits(v.Number(m.to));
    text += TwoDigits(m.count);
    for (int i = 0; i < m.count; ++i) text += TwoDigits(v.Number(m.taken[static_cast<std::size_t>(i)]));
    return text;
}

Session::Session(const Search::Variant& v, const Search::Limits& limits)
    : _v(v), _engine(v, 20), _fixed(limits), _position(Search::StartPosition(v)) {}

std::vector<std::string> Session::Receive(const std::string& message) {
    if (message.empty()) return {};
    try {
        switch (message[0]) {
            case 'R': return GameRequest(message);
            case 'M': return _playing ? Move(message) : std::vector<std::string>{};
            case 'E': {
                // A GAMEEND of the other side, or its confirmation of ours: confirm only the former.
                const bool ours = !_playing;
                _playing = false;
                if (message.size() >= 3 && message[2] == '1') _finished = true;
                return ours ? std::vector<std::string>{} : std::vector<std::string>{"E00"};
            }
            case 'B': return {"K1"};  // no take-backs
            default: return {};       // CHAT and whatever this engine does not know
        }
    } catch (const std::exception&) {
        // A message that cannot be read ends the game: nothing sensible can follow it.
        if (!_playing) return {};
        _playing = false;
        return {"E00"};
    }
}

std::vector<std::string> Session::GameRequest(const std::string& m) {
    if (m.size() < 3 || m.substr(1, 2) != "01") return {Accept('1')};
    if (m.size() < 43) return {Accept('2')};
    _ours = SideOf(m[35]);
    const int minutes = Digits(m, 36, 3);
    _movesLeft = Digits(m, 39, 3);
    Search::Position p = Search::StartPosition(_v);
    if (m[42] == 'B') {
        const auto squares = static_cast<std::size_t>(_v.SquareCount());
        if (m.size() < 44 + squares) return {Accept('2')};
        p = Search::Position{};
        p.toMove = SideOf(m[43]);
        for (std::size_t n = 1; n <= squares; ++n) {
            const char c = m[43 + n];
            const int square = _v.SquareOfNumber(static_cast<int>(n));
            if (c == 'e') continue;
            if (c != 'w' && c != 'W' && c != 'z' && c != 'Z') return {Accept('2')};
            p.pieces[c == 'w' || c == 'W' ? Search::Black : Search::White] |= Search::Bit(square);
            if (c == 'W' || c == 'Z') p.kings |= Search::Bit(square);
        }
        p.hash = Search::ComputeHash(p);
    } else if (m[42] != 'A') {
        return {Accept('2')};
    }
    Search::MoveList moves;
    Search::GenerateMoves(_v, p, moves);
    if (moves.empty()) return {Accept('2')};
    _position = p;
    _history = Search::GameHistory(_v);
    _history.Add(p);
    _clock = minutes > 0;
    _secondsLeft = minutes * 60.0;
    _playing = true;
    std::vector<std::string> out = {Accept('0')};
    if (_position.toMove == _ours) {
        for (std::string& reply : Reply()) out.push_back(std::move(reply));
    }
    return out;
}

std::vector<std::string> Session::Move(const std::string& m) {
    if (_position.toMove == _ours) throw std::invalid_argument("a move out of turn");
    const int from = Digits(m, 5, 2), to = Digits(m, 7, 2), count = Digits(m, 9, 2);
    std::vector<int> taken;
    for (int i = 0; i < count; ++i) taken.push_back(Digits(m, 11 + 2 * static_cast<std::size_t>(i), 2));
    std::sort(taken.begin(), taken.end());
    Search::MoveList moves;
    Search::GenerateMoves(_v, _position, moves);
    for (const Search::Move& candidate : moves) {
        if (_v.Number(candidate.from) != from || _v.Number(candidate.to) != to || candidate.count != count) continue;
        std::vector<int> mine;
        for (int i = 0; i < candidate.count; ++i) mine.push_back(_v.Number(candidate.taken[static_cast<std::size_t>(i)]));
        std::sort(mine.begin(), mine.end());
        if (mine != taken) continue;
        Play(candidate);
        return Reply();
    }
    throw std::invalid_argument("an illegal move");
}

void Session::Play(const Search::Move& move) {
    _position = Search::Play(_v, _position, move);
    _history.Add(_position);
}

std::vector<std::string> Session::Reply() {
    Search::Limits limits = _fixed;
    if (_clock) {
        // A share of the time left: the moves to the limit, or 40 more.
        const double share = _secondsLeft / (_movesLeft > 0 ? std::max(_movesLeft, 1) : 40);
        limits.moveSeconds = std::max(0.01, std::min(share, _secondsLeft * 0.5));
    }
    const auto started = std::chrono::steady_clock::now();
    const Search::Result result = _engine.Think(_position, limits, _history);
    if (!result.hasMove) {
        _playing = false;
        return {"E10"};  // no move left: this side has lost
    }
    const double used = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    _secondsLeft -= used;
    if (_movesLeft > 0) --_movesLeft;
    const std::string message = MoveMessage(_v, result.best, static_cast<int>(used + 0.5));
    Play(result.best);
    return {message};
}

}  // namespace Dxp
