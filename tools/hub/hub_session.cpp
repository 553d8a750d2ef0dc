#include "hub_session.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "cli/command_line.h"

namespace Hub {

namespace {

// Joins by appending: GCC 12 warns wrongly about "literal" + std::string.
template <class... Parts>
std::string Cat(const Parts&... parts) {
    std::string text;
    ((text += parts), ...);
    return text;
}

std::string Quoted(const std::string& value) {
    return Cat("\"", value, "\"");
}

// The protocol's White is our Black (see the header).
char SquareLetter(const Search::Position& p, int square) {
    if (Search::Has(p.pieces[Search::Black], square)) return Search::Has(p.kings, square) ? 'W' : 'w';
    if (Search::Has(p.pieces[Search::White], square)) return Search::Has(p.kings, square) ? 'B' : 'b';
    return 'e';
}

std::string Score(int score) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", score / 100.0);
    return text;
}

}  // namespace

std::optional<std::string> Line::Get(const std::string& name) const {
    for (const auto& [key, value] : arguments) {
        if (key == name) return value;
    }
    return std::nullopt;
}

Line Parse(const std::string& text) {
    Line line;
    std::size_t i = 0;
    auto skipSpace = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i;
    };
    auto word = [&] {
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '=') ++i;
        return text.substr(start, i - start);
    };
    skipSpace();
    line.command = word();
    for (;;) {
        skipSpace();
        if (i >= text.size()) break;
        std::string name = word();
        std::string value;
        if (i < text.size() && text[i] == '=') {
            ++i;
            if (i < text.size() && text[i] == '"') {
                const std::size_t close = text.find('"', i + 1);
                const std::size_t end = close == std::string::npos ? text.size() : close;
                value = text.substr(i + 1, end - i - 1);
                i = close == std::string::npos ? text.size() : close + 1;
            } else {
                value = word();
            }
        } else if (name.empty()) {
            ++i;  // a stray '='
            continue;
        }
        line.arguments.emplace_back(std::move(name), std::move(value));
    }
    return line;
}

Search::Position ReadPosition(const Search::Variant& v, const std::string& text) {
    const auto squares = static_cast<std::size_t>(v.SquareCount());
    if (text.size() != squares + 1) {
        throw std::invalid_argument(Cat("a position of ", std::to_string(squares + 1), " letters expected, not ",
                                        std::to_string(text.size())));
    }
    Search::Position p;
    if (text[0] == 'W') p.toMove = Search::Black;
    else if (text[0] == 'B') p.toMove = Search::White;
    else throw std::invalid_argument(Cat("the side to move is W or B, not '", text.substr(0, 1), "'"));
    for (std::size_t n = 1; n <= squares; ++n) {
        const int square = v.SquareOfNumber(static_cast<int>(n));
        const char c = text[n];
        if (c == 'e') continue;
        if (c != 'w' && c != 'W' && c != 'b' && c != 'B') {
            throw std::invalid_argument(Cat("square ", std::to_string(n), ": '", std::string(1, c), "' is not w, b, W, B or e"));
        }
        p.pieces[c == 'w' || c == 'W' ? Search::Black : Search::White] |= Search::Bit(square);
        if (c == 'W' || c == 'B') p.kings |= Search::Bit(square);
    }
    p.hash = Search::ComputeHash(p);
    return p;
}

std::string WritePosition(const Search::Variant& v, const Search::Position& p) {
    std::string text(1, p.toMove == Search::Black ? 'W' : 'B');
    for (int n = 1; n <= v.SquareCount(); ++n) text += SquareLetter(p, v.SquareOfNumber(n));
    return text;
}

std::string WriteMove(const Search::Variant& v, const Search::Move& m) {
    std::string text = std::to_string(v.Number(m.from));
    if (!m.IsCapture()) return Cat(text, "-", std::to_string(v.Number(m.to)));
    text += Cat("x", std::to_string(v.Number(m.to)));
    for (int i = 0; i < m.count; ++i) text += Cat("x", std::to_string(v.Number(m.taken[static_cast<std::size_t>(i)])));
    return text;
}

Search::Move ReadMove(const Search::Variant& v, const Search::Position& p, const std::string& text) {
    std::vector<int> numbers;
    bool capture = false;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t used = 0;
        int n = 0;
        try {
            n = std::stoi(text.substr(i), &used);
        } catch (...) {
            throw std::invalid_argument(Cat("'", text, "' is not a move"));
        }
        numbers.push_back(n);
        i += used;
        if (i < text.size()) {
            if (text[i] == 'x') capture = true;
            else if (text[i] != '-') throw std::invalid_argument(Cat("'", text, "' is not a move"));
            ++i;
        }
    }
    if (numbers.size() < 2) throw std::invalid_argument(Cat("'", text, "' is not a move"));
    std::vector<int> taken(numbers.begin() + 2, numbers.end());
    std::sort(taken.begin(), taken.end());
    Search::MoveList moves;
    Search::GenerateMoves(v, p, moves);
    for (const Search::Move& m : moves) {
        if (v.Number(m.from) != numbers[0] || v.Number(m.to) != numbers[1] || m.IsCapture() != capture) continue;
        std::vector<int> mine;
        for (int k = 0; k < m.count; ++k) mine.push_back(v.Number(m.taken[static_cast<std::size_t>(k)]));
        std::sort(mine.begin(), mine.end());
        // A capture written without the pieces taken names it when only one fits.
        if (mine == taken || taken.empty()) return m;
    }
    throw std::invalid_argument(Cat("'", text, "' is not a legal move here"));
}

Session::Session(const Search::Variant& v, std::ostream& out)
    : _v(v), _out(out), _engine(v, 20), _position(Search::StartPosition(v)) {
    _limits.moveSeconds = 1;
}

Session::~Session() {
    StopSearch();
}

void Session::Write(const std::string& line) {
    std::lock_guard<std::mutex> guard(_writing);
    _out << line << '\n';
    _out.flush();
}

void Session::StopSearch() {
    _engine.Stop();
    WaitForSearch();
}

void Session::WaitForSearch() {
    if (_search.joinable()) _search.join();
}

void Session::Go() {
    StopSearch();
    _engine.Allow();
    _search = std::thread([this, position = _position, limits = _limits, history = _history] {
        const Search::Result result = _engine.Think(position, limits, history, [this](const Search::Iteration& it) {
            std::string pv;
            for (const Search::Move& m : it.pv) {
                if (!pv.empty()) pv += ' ';
                pv += WriteMove(_v, m);
            }
            char numbers[160];
            std::snprintf(numbers, sizeof numbers, "info depth=%d score=%s nodes=%llu time=%.3f nps=%.2f", it.depth,
                          Score(it.score).c_str(), static_cast<unsigned long long>(it.nodes), it.seconds,
                          it.seconds > 0 ? static_cast<double>(it.nodes) / it.seconds / 1e6 : 0.0);
            Write(Cat(std::string(numbers), " pv=", Quoted(pv)));
        });
        if (!result.hasMove) {
            Write(Cat("error message=", Quoted("no legal move in this position")));
            return;
        }
        std::string done = Cat("done move=", WriteMove(_v, result.best));
        if (result.last.pv.size() >= 2 && result.last.pv.front() == result.best) {
            done += Cat(" ponder=", WriteMove(_v, result.last.pv[1]));
        }
        Write(done);
    });
}

bool Session::Handle(const std::string& text) {
    const Line line = Parse(text);
    const std::string& command = line.command;
    try {
        if (command == "hub") {
            Write(Cat("id name=draughts version=", std::string(Cli::Version()), " author=", Quoted("the draughts developers")));
            Write("param name=variant value=normal type=enum values=normal");
            Write("wait");
        } else if (command == "init") {
            Write("ready");
        } else if (command == "ping") {
            Write("pong");
        } else if (command == "stop" || command == "ponder-hit") {
            // The protocol lets the engine answer at any time: a hit ends the ponder search
            // with its move so far.
            StopSearch();
        } else if (command == "quit") {
            StopSearch();
            return false;
        } else if (command == "pos") {
            StopSearch();
            const std::optional<std::string> pos = line.Get("pos");
            Search::Position p = pos ? ReadPosition(_v, *pos) : Search::StartPosition(_v);
            Search::GameHistory game(_v);
            game.Add(p);
            if (const std::optional<std::string> moves = line.Get("moves")) {
                std::size_t i = 0;
                while (i < moves->size()) {
                    while (i < moves->size() && (*moves)[i] == ' ') ++i;
                    const std::size_t end = std::min(moves->find(' ', i), moves->size());
                    if (end > i) {
                        p = Search::Play(_v, p, ReadMove(_v, p, moves->substr(i, end - i)));
                        game.Add(p);
                    }
                    i = end;
                }
            }
            _position = p;
            _history = game;
        } else if (command == "level") {
            Search::Limits limits;
            auto number = [&](const char* name) { return std::stod(*line.Get(name)); };
            if (line.Get("depth")) limits.maxDepth = std::clamp(static_cast<int>(number("depth")), 1, 64);
            if (line.Get("move-time")) limits.moveSeconds = number("move-time");
            if (line.Get("time")) {
                // A share of the clock: the moves left to the control, or 30 in sudden death.
                const double moves = line.Get("moves") ? std::max(number("moves"), 1.0) : 30.0;
                const double inc = line.Get("inc") ? number("inc") : 0.0;
                limits.moveSeconds = std::min(number("time") / moves + inc, number("time") * 0.5);
            }
            if (!line.Get("depth") && !line.Get("move-time") && !line.Get("time") && !line.Get("infinite")) {
                throw std::invalid_argument("level needs depth, move-time, time or infinite");
            }
            _limits = limits;
        } else if (command == "go") {
            Search::Limits limits = _limits;
            if (line.Get("ponder")) limits = Search::Limits{};  // until ponder-hit or stop
            std::swap(limits, _limits);
            Go();
            std::swap(limits, _limits);
        }
        // set-param (one variant only), new-game (every search starts afresh) and whatever
        // this engine does not know are ignored, as the protocol asks.
    } catch (const std::exception& e) {
        Write(Cat("error message=", Quoted(e.what())));
    }
    return true;
}

}  // namespace Hub
