/*
 * Turns a match snapshot into a checksummed text of ordered lines and back, and rebuilds a
 * playable match from it. On the way out, TakeMatch copies the live match into the snapshot and
 * WriteSnapshot spells it. On the way in, ReadSnapshot checks the checksum and the version line,
 * then hands one Lines cursor to ReadRoom, ReadPlay and ReadMoves, so their order must be the
 * order in which WriteSnapshot writes the lines. RestoreMatch then replays the moves on a new
 * match and compares what they give with what the snapshot says. Text fields and numbers are read
 * only in the spelling the writer uses, so the two halves have to change together.
 */
#include "match_rules/match_snapshot.h"

#include <algorithm>
#include <array>
#include <charconv>

// The text, one field a line, tokens apart by one space:
//   draughts-match 1
//   room ROOM / match ID / variant RULE
//   stake COINS STATE
//   seat ACTOR ACCOUNT            (Black, then White)
//   sequence N
//   clock STARTED(0|1) TO-MOVE(b|w) MILLISECONDS
//   refusals BLACK WHITE
//   draw OCCURRENCES QUIET-PLIES
//   board SQUARES                 ('-' before the start)
//   moves N, then N lines: move UNIT X,Y-X,Y[*CAPTURED] ...
//   result -  |  result WINNER(b|w|=) REASON DETAIL
//   sum FNV-1A-64 of all the lines before, in hex
// Texts are escaped: bytes outside [A-Za-z0-9._:-] as %XX, the empty text as "-" (and the
// text "-" as %2D).

namespace MatchRules {
namespace {

constexpr std::string_view MAGIC = "draughts-match 1";
// The bound is on steps alone: a move line may hold 65 tokens after its key, the unit id and 64
// steps.
constexpr std::size_t MAX_STEPS = 64;
constexpr std::size_t MAX_MOVES = 100000;
// Seven days, 604800000 ms; ReadPlay refuses a clock with more time left than this.
constexpr std::int64_t MAX_REMAINING_MS = 7 * 24 * 3600 * 1000LL;
// Named looks a word up only among these values, so a state added to the enum but not here would
// be written and then refused on reading.
constexpr std::array STAKE_STATES = {StakeState::Pending, StakeState::Held, StakeState::Refused,
                                     StakeState::Settling, StakeState::Settled};
// The same holds here: a reason left out of this list could be written in a result line but not
// read back.
constexpr std::array END_REASONS = {EndReason::NoMovesLeft, EndReason::TimeUp,
                                    EndReason::Resigned,    EndReason::OpponentLeft,
                                    EndReason::Refusals,    EndReason::Draw,
                                    EndReason::DrawAgreed};

// The xor comes before the multiplication, as FNV-1a requires, and the product wraps modulo 2^64.
// Taking each char as unsigned keeps bytes above 127 from being sign-extended, which would make
// the sum depend on the platform.
std::uint64_t Fnv1a(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Fills the digits from the right, lowest four bits first, and keeps leading zeros: 255 gives
// fourteen zeros and "ff". The fixed width lets ReadSnapshot compare the sum as text.
std::string Hex(std::uint64_t value) {
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        text[std::size_t(i)] = "0123456789abcdef"[value & 15];
    return text;
}

// Space, newline, '%', '*' and ',' are left out because the format uses them itself; an escaped
// text can therefore never split a line or a token. '-' is let through, which ReadStep has to
// allow for.
bool Plain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == ':' || c == '-';
}

// A lone "-" is the empty text, so the text "-" itself is escaped.
std::string Escape(std::string_view text) {
    if (text.empty()) return "-";
    if (text == "-") return "%2D";
    std::string out;
    for (char c : text) {
        if (Plain(c)) {
            out += c;
        } else {
            // Without the cast a negative char would give a negative index into the digits. A
            // comma, byte 0x2C, becomes "%2C", so the id "2,3" is written "2%2C3".
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += "0123456789ABCDEF"[byte >> 4];
            out += "0123456789ABCDEF"[byte & 15];
        }
    }
    return out;
}

// Accepts only what Escape can produce and gives nothing for the rest. An empty token is refused
// too, since the empty text is spelled "-".
std::optional<std::string> Unescape(std::string_view token) {
    if (token == "-") return std::string();
    // Has to be handled before the loop: '-' is a plain character, so the loop would refuse its
    // escaped form.
    if (token == "%2D") return std::string("-");
    if (token.empty()) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < token.size(); ++i) {
        if (Plain(token[i])) {
            out += token[i];
            continue;
        }
        // Two characters must follow the '%': in "%2", i is 0 and the size 2, so the token is
        // refused before anything past its end is read.
        if (token[i] != '%' || i + 2 >= token.size()) return std::nullopt;
        // from_chars would take lower-case digits as well, so "%2c" is ruled out here to leave
        // "%2C" as the one spelling.
        const auto hexDigit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
        if (!hexDigit(token[i + 1]) || !hexDigit(token[i + 2])) return std::nullopt;
        unsigned value = 0;
        auto [end, error] = std::from_chars(token.data() + i + 1, token.data() + i + 3, value, 16);
        if (error != std::errc() || end != token.data() + i + 3) return std::nullopt;
        const char decoded = static_cast<char>(value);
        if (Plain(decoded)) return std::nullopt;  // one text, one spelling
        out += decoded;
        i += 2;
    }
    return out;
}

// The whole token must be a decimal number from `low` to `high`, both included. Overflow and
// trailing characters give nothing, and so does "007": it parses as 7, but 7 is written back as
// "7".
template <class Number>
std::optional<Number> NumberOf(std::string_view token, Number low, Number high) {
    Number value{};
    auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (token.empty() || error != std::errc() || end != token.data() + token.size())
        return std::nullopt;
    if (value < low || value > high) return std::nullopt;
    if (std::to_string(value) != token) return std::nullopt;  // one number, one spelling
    return value;
}

// Keeps empty parts, so n separators give n + 1 parts and the result has at least one, which
// Lines::Take relies on when it calls front(). The parts are views into `line` and must not
// outlive its characters.
std::vector<std::string_view> Split(std::string_view line, char by) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = line.find(by, from);
        parts.push_back(
            line.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return parts;
        from = at + 1;
    }
}

// These five characters are the whole alphabet ReadPlay accepts for a board; RestoreMatch compares
// boards in this spelling.
char SquareChar(const std::optional<Piece>& piece) {
    if (!piece) return '.';
    const bool black = piece->Side == UnitType::Black;
    return piece->Crowned ? (black ? 'B' : 'W') : (black ? 'b' : 'w');
}

std::string StepText(const WireStep& step) {
    std::string text;
    // Each number brings a comma, and the last comma is then turned into the dash: 2 and 3 give
    // "2,3," and then "2,3-".
    for (int value : {step.Start.x, step.Start.y}) text.append(std::to_string(value)).append(",");
    text.back() = '-';
    text.append(std::to_string(step.End.x)).append(",").append(std::to_string(step.End.y));
    if (!step.Captured.empty()) text.append("*").append(Escape(step.Captured));
    return text;
}

// The range 0 to 99 only bounds the text; the size of the variant's board is not known here.
std::optional<VecInt> SquareOf(std::string_view text) {
    const auto parts = Split(text, ',');
    if (parts.size() != 2) return std::nullopt;
    auto x = NumberOf<int>(parts[0], 0, 99), y = NumberOf<int>(parts[1], 0, 99);
    if (!x || !y) return std::nullopt;
    return VecInt{*x, *y};
}

std::optional<WireStep> ReadStep(std::string_view token) {
    WireStep step;
    // The captured id is cut off first because it may contain an unescaped '-', which would upset
    // the split into start and end below.
    if (const auto star = token.find('*'); star != std::string_view::npos) {
        auto captured = Unescape(token.substr(star + 1));
        // "*-" would decode to an empty id, but a step without a capture is written with no star
        // at all, so it is refused.
        if (!captured || captured->empty()) return std::nullopt;
        step.Captured = *captured;
        token = token.substr(0, star);
    }
    const auto ends = Split(token, '-');
    if (ends.size() != 2) return std::nullopt;
    auto start = SquareOf(ends[0]), end = SquareOf(ends[1]);
    if (!start || !end) return std::nullopt;
    step.Start = *start;
    step.End = *end;
    return step;
}

// The lines of a snapshot's body, taken in their order.
class Lines {
public:
    // The lines are views, so the text behind `body` must live as long as this object.
    explicit Lines(std::string_view body) : _lines(Split(body, '\n')) {}

    // The tokens after `key` on the next line: exactly `count` of them, or any number from
    // one on when `count` is 0. Nothing (and the error) when the line is not so.
    std::optional<std::vector<std::string_view>> Take(std::string_view key, std::size_t count) {
        if (_at >= _lines.size())
            return Fail(std::string("the text ends before \"").append(key).append("\""));
        // The cursor moves on even when the line turns out wrong; nothing steps back to retry a
        // line under another key.
        auto tokens = Split(_lines[_at++], ' ');
        if (tokens.front() != key) return Fail(std::string("expected \"").append(key).append("\""));
        tokens.erase(tokens.begin());
        if (count ? tokens.size() != count : tokens.empty())
            return Fail(std::string("a wrong number of fields on \"").append(key).append("\""));
        // Empty tokens come from a doubled, leading or trailing space, none of which WriteSnapshot
        // puts in.
        if (std::any_of(tokens.begin(), tokens.end(), [](auto t) { return t.empty(); }))
            return Fail(std::string("an empty field on \"").append(key).append("\""));
        return tokens;
    }
    bool Done() const { return _at == _lines.size(); }
    // Keeps the first reason only, so the exact message from Take survives when its caller then
    // reports a vaguer one. The bool readers call it as `return lines.Fail(...), false` to record
    // and leave in one statement.
    std::nullopt_t Fail(std::string why) {
        if (Error.empty()) Error = std::move(why);
        return std::nullopt;
    }
    std::string Error;

private:
    std::vector<std::string_view> _lines;
    std::size_t _at = 1;  // after the version line
};

// Looks the word up through the same function that writes it, so the spellings are kept in one
// place. An unknown word gives nothing.
template <class Value, std::size_t N>
std::optional<Value> Named(std::string_view token, const std::array<Value, N>& values,
                           const char* (*name)(Value)) {
    for (Value value : values)
        if (token == name(value)) return value;
    return std::nullopt;
}

// room .. sequence
bool ReadRoom(Lines& lines, Snapshot& s) {
    // All three lines are taken before the check. If the first is missing, the later calls fail as
    // well, but the error still names the first.
    std::optional<std::string> room, match, variant;
    if (auto t = lines.Take("room", 1)) room = Unescape((*t)[0]);
    if (auto t = lines.Take("match", 1)) match = Unescape((*t)[0]);
    if (auto t = lines.Take("variant", 1)) variant = Unescape((*t)[0]);
    if (!room || !match || !variant)
        return lines.Fail("a room, match or variant that does not read"), false;
    s.Room = *room;
    s.MatchId = *match;
    s.Variant = *variant;
    auto stake = lines.Take("stake", 2);
    if (!stake) return false;
    auto coins = NumberOf<std::int64_t>((*stake)[0], 0, INT64_MAX);
    auto state = Named((*stake)[1], STAKE_STATES, StakeStateName);
    if (!coins || !state) return lines.Fail("a stake that does not read"), false;
    s.Stake = *coins;
    s.Stakes = *state;
    // The order of the lines is what tells the seats apart: the first is Black's, the second
    // White's.
    for (SnapshotSeat& seat : s.Seats) {
        auto t = lines.Take("seat", 2);
        if (!t) return false;
        auto actor = NumberOf<int>((*t)[0], 0, INT32_MAX);
        auto account = Unescape((*t)[1]);
        if (!actor || !account) return lines.Fail("a seat that does not read"), false;
        seat = {*account, *actor};
    }
    auto sequence = lines.Take("sequence", 1);
    if (!sequence) return false;
    auto n = NumberOf<std::uint64_t>((*sequence)[0], 0, UINT64_MAX);
    if (!n) return lines.Fail("a sequence number that does not read"), false;
    s.Sequence = *n;
    return true;
}

// clock .. board
bool ReadPlay(Lines& lines, Snapshot& s) {
    auto clock = lines.Take("clock", 3);
    if (!clock) return false;
    const auto started = (*clock)[0], side = (*clock)[1];
    auto remaining = NumberOf<std::int64_t>((*clock)[2], 0, MAX_REMAINING_MS);
    if ((started != "0" && started != "1") || (side != "b" && side != "w") || !remaining)
        return lines.Fail("a clock that does not read"), false;
    s.Started = started == "1";
    s.ToMove = side == "b" ? UnitType::Black : UnitType::White;
    s.Remaining = std::chrono::milliseconds(*remaining);
    auto refusals = lines.Take("refusals", 2);
    if (!refusals) return false;
    for (std::size_t i = 0; i < 2; ++i) {
        auto n = NumberOf<int>((*refusals)[i], 0, 1000);
        if (!n) return lines.Fail("a refusal count that does not read"), false;
        s.Refusals[i] = *n;
    }
    auto draw = lines.Take("draw", 2);
    if (!draw) return false;
    // Occurrences start at 1 because the current position counts itself; quiet plies may be 0.
    auto occurrences = NumberOf<int>((*draw)[0], 1, 1000),
         quiet = NumberOf<int>((*draw)[1], 0, 1000000);
    if (!occurrences || !quiet) return lines.Fail("draw counts that do not read"), false;
    s.Occurrences = *occurrences;
    s.QuietPlies = *quiet;
    auto board = lines.Take("board", 1);
    if (!board) return false;
    s.Board = (*board)[0] == "-" ? std::string() : std::string((*board)[0]);
    if (s.Board.find_first_not_of(".bwBW") != std::string::npos)
        return lines.Fail("a board square that does not read"), false;
    // Both mismatches are caught: a started match without a board, and a board before the start.
    // The length of the board is not checked here; RestoreMatch finds a wrong one when it compares
    // with the replayed position.
    if (s.Started == s.Board.empty())
        return lines.Fail("a board that does not match the clock"), false;
    return true;
}

// moves, each move, result
bool ReadMoves(Lines& lines, Snapshot& s) {
    auto count = lines.Take("moves", 1);
    if (!count) return false;
    // Before the start the upper bound is 0, so a waiting match cannot carry moves. This needs
    // Started, which ReadPlay must have set already.
    auto n = NumberOf<std::size_t>((*count)[0], 0, s.Started ? MAX_MOVES : 0);
    if (!n) return lines.Fail("a move count that does not read"), false;
    for (std::size_t m = 0; m < *n; ++m) {
        auto tokens = lines.Take("move", 0);
        if (!tokens) return false;
        WireMove move;
        auto unit = Unescape(tokens->front());
        // The unit id is one of the tokens, so fewer than two means a move without steps.
        if (!unit || unit->empty() || tokens->size() < 2 || tokens->size() > MAX_STEPS + 1)
            return lines.Fail("a move that does not read"), false;
        move.UnitId = *unit;
        for (std::size_t i = 1; i < tokens->size(); ++i) {
            auto step = ReadStep((*tokens)[i]);
            if (!step) return lines.Fail("a move step that does not read"), false;
            move.Steps.push_back(std::move(*step));
        }
        s.History.push_back(std::move(move));
    }
    // The count is left open because the line has one field while the match runs and three once it
    // is over.
    auto result = lines.Take("result", 0);
    if (!result) return false;
    if (result->size() == 1 && result->front() == "-") return true;
    if (result->size() != 3) return lines.Fail("a result that does not read"), false;
    const auto winner = (*result)[0];
    auto reason = Named((*result)[1], END_REASONS, EndReasonName);
    auto detail = Unescape((*result)[2]);
    if ((winner != "b" && winner != "w" && winner != "=") || !reason || !detail)
        return lines.Fail("a result that does not read"), false;
    Result outcome{std::nullopt, *reason, *detail};
    if (winner != "=") outcome.Winner = winner == "b" ? UnitType::Black : UnitType::White;
    // True when both sides agree, which is when they contradict each other: a winner together with
    // Draw, or no winner together with TimeUp.
    if (outcome.Winner.has_value() == (*reason == EndReason::Draw || *reason == EndReason::DrawAgreed))
        return lines.Fail("a result whose winner does not fit its reason"), false;
    s.Outcome = std::move(outcome);
    return true;
}

}  // namespace

std::optional<Snapshot> ReadSnapshot(std::string_view text, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    const std::size_t sumAt = text.rfind("\nsum ");
    if (sumAt == std::string_view::npos) return fail("no checksum");
    // The body keeps the newline before "sum", because WriteSnapshot hashes the text with it.
    const std::string_view body = text.substr(0, sumAt + 1);
    // Compares everything to the end of the text, final newline included, so a missing last
    // character or an extra one fails as well.
    if (text.substr(sumAt + 1) != std::string("sum ").append(Hex(Fnv1a(body))).append("\n"))
        return fail("the checksum does not match: the text is damaged");
    // The newline is part of the comparison; without it a first line such as "draughts-match 10"
    // would pass.
    if (body.substr(0, MAGIC.size() + 1) != std::string(MAGIC).append("\n"))
        return fail("not a match snapshot of this version");
    // The last newline is dropped, or Split would add an empty line after the result and Done()
    // would be false.
    Lines lines(body.substr(0, body.size() - 1));
    Snapshot snapshot;
    if (!ReadRoom(lines, snapshot) || !ReadPlay(lines, snapshot) || !ReadMoves(lines, snapshot))
        return fail(lines.Error);
    if (!lines.Done()) return fail("lines after the result");
    return snapshot;
}

std::optional<Match> RestoreMatch(const Snapshot& s, const ::Rule& rule, Settings settings,
                                  Clock::time_point now, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (!s.Started) return fail("the match has not started");
    if (s.Variant != rule.Id()) return fail("the snapshot is of another variant");
    Match match(rule, std::move(settings), now);
    for (std::size_t i = 0; i < s.History.size(); ++i) {
        // The snapshot keeps no times for its moves, so all are played at the same `now`. The side
        // is not stored either: it is whichever side the replay has to move.
        const Verdict verdict = match.Play(match.SideToMove(), s.History[i], now);
        if (!verdict.Accepted())
            return fail(std::string("move ")
                            .append(std::to_string(i + 1))
                            .append(" is refused: ")
                            .append(verdict.Message));
        // The message counts from 1 and names the move that could not follow: an end at i = 4, the
        // fifth move, is reported as before move 6.
        if (verdict.Ended && i + 1 != s.History.size())
            return fail(std::string("the match ended before move ").append(std::to_string(i + 2)));
    }
    // Checked in one direction only. A snapshot may hold a result that the moves do not give, such
    // as Resigned or TimeUp, but a result the moves do give must be the same, detail included.
    if (match.Outcome() && match.Outcome() != s.Outcome)
        return fail("the moves end the match otherwise");
    // TakeMatch overwrites the match part of this copy, so position and counts are compared in the
    // snapshot's own form.
    Snapshot replayed = s;
    TakeMatch(replayed, match, now);
    if (replayed.Board != s.Board || replayed.ToMove != s.ToMove)
        return fail("the moves lead to another position");
    if (replayed.Occurrences != s.Occurrences || replayed.QuietPlies != s.QuietPlies)
        return fail("the moves lead to other draw counts");
    // Moves alone cannot give back the refusals, the time left or a result from outside the board,
    // so these are set directly, after the replay. The deadline replaces the one the replay left
    // behind.
    match._refusals[0] = s.Refusals[0];
    match._refusals[1] = s.Refusals[1];
    match._deadline = now + s.Remaining;
    match._result = s.Outcome;
    return match;
}

// These words are part of the stored format: changing one makes snapshots already written with it
// unreadable. "unknown" matches no state on reading.
const char* StakeStateName(StakeState state) {
    switch (state) {
        case StakeState::Pending:
            return "pending";
        case StakeState::Held:
            return "held";
        case StakeState::Refused:
            return "refused";
        case StakeState::Settling:
            return "settling";
        case StakeState::Settled:
            return "settled";
    }
    return "unknown";
}

// Room, ids, stake, seats and sequence stay as they are; the caller fills those in.
void TakeMatch(Snapshot& snapshot, const Match& match, Clock::time_point now) {
    snapshot.Started = true;
    snapshot.ToMove = match.SideToMove();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(match.Deadline() - now);
    // A deadline already past would give a negative time, which ReadPlay refuses, so it is stored
    // as 0.
    snapshot.Remaining = std::max(left, std::chrono::milliseconds(0));
    snapshot.Refusals[0] = match.Refusals(UnitType::Black);
    snapshot.Refusals[1] = match.Refusals(UnitType::White);
    snapshot.Occurrences = match.Occurrences();
    snapshot.QuietPlies = match.QuietPlies();
    snapshot.History = match.History();
    // The squares are appended below, and RestoreMatch passes a snapshot whose board is already
    // filled.
    snapshot.Board.clear();
    // x is the outer loop, so square (x, y) lands at x * Size + y: on a board of size 8, (2, 3) is
    // character 19.
    for (int x = 0; x < match.Size(); ++x)
        for (int y = 0; y < match.Size(); ++y) snapshot.Board += SquareChar(match.At({x, y}));
    snapshot.Outcome = match.Outcome();
}

std::string WriteSnapshot(const Snapshot& s) {
    std::string text(MAGIC);
    // Each line brings the newline before it, and the space after its last token is removed, since
    // the reader would take it for an empty field.
    auto line = [&](std::initializer_list<std::string> tokens) {
        text += '\n';
        for (const std::string& token : tokens) text.append(token).append(" ");
        text.pop_back();
    };
    line({"room", Escape(s.Room)});
    line({"match", Escape(s.MatchId)});
    line({"variant", Escape(s.Variant)});
    line({"stake", std::to_string(s.Stake), StakeStateName(s.Stakes)});
    for (const SnapshotSeat& seat : s.Seats)
        line({"seat", std::to_string(seat.Actor), Escape(seat.Account)});
    line({"sequence", std::to_string(s.Sequence)});
    line({"clock", s.Started ? "1" : "0", s.ToMove == UnitType::Black ? "b" : "w",
          std::to_string(s.Remaining.count())});
    line({"refusals", std::to_string(s.Refusals[0]), std::to_string(s.Refusals[1])});
    line({"draw", std::to_string(s.Occurrences), std::to_string(s.QuietPlies)});
    line({"board", s.Board.empty() ? "-" : s.Board});
    line({"moves", std::to_string(s.History.size())});
    // The number of steps varies, so these lines are put together directly instead of through
    // `line`.
    for (const WireMove& move : s.History) {
        text.append("\nmove ").append(Escape(move.UnitId));
        for (const WireStep& step : move.Steps) text.append(" ").append(StepText(step));
    }
    if (!s.Outcome) {
        line({"result", "-"});
    } else {
        const char* winner = !s.Outcome->Winner                      ? "="
                             : *s.Outcome->Winner == UnitType::Black ? "b"
                                                                     : "w";
        // An empty detail is written as "-", which keeps the line at the three fields ReadMoves
        // expects.
        line({"result", winner, EndReasonName(s.Outcome->Reason), Escape(s.Outcome->Detail)});
    }
    // This newline must be added before hashing, as the reader's body ends with it.
    text += '\n';
    const std::string sum = Hex(Fnv1a(text));
    text.append("sum ").append(sum).append("\n");
    return text;
}

}  // namespace MatchRules
