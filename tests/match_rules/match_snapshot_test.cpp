// A match's snapshot: written then read back equal, restored into a match that stands and
// plays on as the original, and refused when the text is damaged or the match it describes
// is not the one its moves lead to.
#include <gtest/gtest.h>

#include <random>

#include "match_rules/match_snapshot.h"
#include "rules/rules.h"

namespace {

using namespace MatchRules;
using namespace std::chrono_literals;

// An id the rule set does not know throws, so a misspelt variant fails the test by name instead of
// dereferencing null.
const Rule& Variant(const char* id) {
    const Rule* rule = Rules::Default().Find(id);
    if (!rule) throw std::runtime_error(std::string("no variant ") + id);
    return *rule;
}

// Times are made up rather than read from a real clock, so deadlines can be compared exactly
// however slowly the test runs.
const Clock::time_point START = Clock::time_point{} + 1h;

// A match of random legal moves (at most `plies`), a second apart, then a refusal of White
// and two of Black.
Match Played(const char* variant, unsigned seed, int plies) {
    Match match(Variant(variant), Settings{}, START);
    std::mt19937 random(seed);
    // A match can end before `plies` is reached. Stopping then also keeps the modulo below from
    // dividing by the size of an empty move list. Ply 0 is played at START itself, so the last of
    // nine plies falls at START + 8s.
    for (int ply = 0; ply < plies && match.Running(); ++ply) {
        const auto legal = match.LegalMoves();
        match.Play(match.SideToMove(), legal[random() % legal.size()],
                   START + std::chrono::seconds(ply));
    }
    // The two sides get unequal counts, one and two, so a reader that swapped them would be
    // caught. Both stay within the three refusals allowed, so a running match still runs
    // afterwards.
    match.Refuse(UnitType::White, Refusal::Unreadable, "garbled");
    for (int i = 0; i < 2; ++i) match.Refuse(UnitType::Black, Refusal::Unreadable, "garbled");
    return match;
}

// Fills in what a match does not know of itself, then lets TakeMatch add the match's own state.
// The spaces, the percent sign and the non-ASCII letter force the writer to escape. Later tests
// search the written text for these very values, such as "sequence 42" and "stake 500 held", so a
// change here must be made there too.
Snapshot Of(const Match& match, Clock::time_point now) {
    Snapshot s;
    s.Room = "Room of Ann & Bo 100%";
    s.MatchId = "m-1798107976123-7";
    s.Variant = match.Rule().Id();
    s.Stake = 500;
    s.Stakes = StakeState::Held;
    s.Seats[0] = {"9B0C77", 1};
    s.Seats[1] = {"Zoë the second", 2};
    s.Sequence = 42;
    TakeMatch(s, match, now);
    return s;
}

// Every square's piece (side, crown, id) equal.
void ExpectSameBoard(const Match& a, const Match& b) {
    ASSERT_EQ(a.Size(), b.Size());
    for (int x = 0; x < a.Size(); ++x)
        for (int y = 0; y < a.Size(); ++y) {
            const auto &pa = a.At({x, y}), &pb = b.At({x, y});
            ASSERT_EQ(pa.has_value(), pb.has_value()) << x << "," << y;
            // The line above has shown both squares agree on being empty, so there is nothing to
            // compare, and reading through an empty optional would be undefined.
            if (!pa) continue;
            EXPECT_EQ(pa->Side, pb->Side) << x << "," << y;
            EXPECT_EQ(pa->Crowned, pb->Crowned) << x << "," << y;
            EXPECT_EQ(pa->Id, pb->Id) << x << "," << y;
        }
}

TEST(MatchSnapshot, WrittenThenReadIsEqualAndRestoresAMatchThatPlaysOnAsTheOriginal) {
    struct Case {
        const char* variant;
        unsigned seed;
        int plies;
    };
    // Short and long games; the long ones end (or come close) with kings on the board.
    bool sawKing = false;  // the crown must survive the round trip too
    // The seeds are fixed, so each case replays the same game on every run. Zero plies covers the
    // untouched start position; 400 is only an upper limit.
    for (const Case c : {Case{"american", 1, 0}, Case{"american", 7, 9}, Case{"american", 3, 400},
                         Case{"international", 5, 60}, Case{"international", 11, 400},
                         Case{"czech", 2, 30}, Case{"canadian", 4, 80}}) {
        SCOPED_TRACE(std::string(c.variant) + " seed " + std::to_string(c.seed));
        Match original = Played(c.variant, c.seed, c.plies);
        // Half a second is included so that the time left is not a whole number of seconds. With 9
        // plies the last move is at START + 8s and the snapshot at START + 10.5s.
        const Clock::time_point taken = START + std::chrono::seconds(c.plies) + 1500ms;
        const Snapshot snapshot = Of(original, taken);
        // Capital letters in the board text are kings.
        sawKing |= snapshot.Board.find_first_of("BW") != std::string::npos;
        std::string error;
        const auto read = ReadSnapshot(WriteSnapshot(snapshot), &error);
        ASSERT_TRUE(read) << error << "\n" << WriteSnapshot(snapshot);
        EXPECT_EQ(*read, snapshot);

        // Another node, on a clock of its own.
        const Clock::time_point later = Clock::time_point{} + 5h;
        // The two clocks share no origin, so a deadline copied as an absolute time would be wrong
        // here. Only the time left can carry over, which the deadline check below compares as a
        // difference on each clock.
        auto restored = RestoreMatch(*read, original.Rule(), Settings{}, later, &error);
        ASSERT_TRUE(restored) << error;
        ExpectSameBoard(*restored, original);
        EXPECT_EQ(restored->SideToMove(), original.SideToMove());
        EXPECT_EQ(restored->History(), original.History());
        for (UnitType side : {UnitType::Black, UnitType::White})
            EXPECT_EQ(restored->Refusals(side), original.Refusals(side));
        EXPECT_EQ(restored->Outcome(), original.Outcome());
        EXPECT_EQ(restored->QuietPlies(), original.QuietPlies());
        // An ended match has no turn left to time and no legal moves, so `back()` below would read
        // an empty list.
        if (!original.Running()) continue;
        EXPECT_EQ(restored->Deadline() - later, original.Deadline() - taken);
        ASSERT_EQ(restored->LegalMoves(), original.LegalMoves());
        // The same move is played on both matches, each at its own present time, to show that the
        // restored one also behaves alike and does not merely look alike.
        const WireMove next = original.LegalMoves().back();
        EXPECT_EQ(restored->Play(restored->SideToMove(), next, later).Ended.has_value(),
                  original.Play(original.SideToMove(), next, taken).Ended.has_value());
        ExpectSameBoard(*restored, original);
    }
    // Without this, a change in the move order could leave every game without a king and the crown
    // untested.
    EXPECT_TRUE(sawKing);
}

TEST(MatchSnapshot, AnEndedMatchAndOneNotYetStartedReadBackEqual) {
    Match ended = Played("american", 9, 30);
    ended.Forfeit(UnitType::Black, EndReason::Resigned);
    Snapshot over = Of(ended, START + 40s);
    over.Stakes = StakeState::Settling;
    // Only the outcome differs from the resigned match: no winner, and a detail text with spaces
    // that must survive the writing.
    Snapshot drawn = over;
    drawn.Outcome = Result{std::nullopt, EndReason::Draw, "the same position a third time"};
    // This one never passes through TakeMatch, so it has no moves and stands for a table whose
    // clock has not started.
    Snapshot waiting;
    waiting.Room = "-";  // the one text spelt like the empty one
    waiting.MatchId = "m-1-2";
    waiting.Variant = "american";
    waiting.Remaining = 59s;
    for (const Snapshot& s : {over, drawn, waiting}) {
        std::string error;
        const auto read = ReadSnapshot(WriteSnapshot(s), &error);
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(*read, s);
    }
    auto restored = RestoreMatch(over, ended.Rule(), Settings{}, START);
    ASSERT_TRUE(restored);
    EXPECT_FALSE(restored->Running());
    // The empty move would be refused in a running match too; the answer NotRunning shows that the
    // end is checked first.
    EXPECT_EQ(restored->Play(restored->SideToMove(), WireMove{}, START).Refused,
              Refusal::NotRunning);
    // A snapshot of a match not yet started can be read, but there is no match in it to restore.
    EXPECT_FALSE(RestoreMatch(waiting, ended.Rule(), Settings{}, START));
}

TEST(MatchSnapshot, AnyDamagedByteOrCutIsRefused) {
    const std::string text = WriteSnapshot(Of(Played("international", 5, 40), START + 41s));
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string damaged = text;
        // Flipping one bit guarantees a changed byte that may still look well formed: '1' becomes
        // '5', for instance. The shape of the text alone could not reveal that.
        damaged[i] = static_cast<char>(damaged[i] ^ 0x04);
        EXPECT_FALSE(ReadSnapshot(damaged)) << "byte " << i;
    }
    for (std::size_t cut : {std::size_t(0), std::size_t(10), text.size() / 2, text.size() - 1})
        EXPECT_FALSE(ReadSnapshot(text.substr(0, cut))) << "cut at " << cut;
}

// The body with a checksum made for it, as a writer with a fault would send.
std::string Resummed(std::string text) {
    // The search runs from the end, so the same letters earlier in the body are not mistaken for
    // the checksum line.
    text.erase(text.rfind("sum "));
    std::uint64_t hash = 14695981039346656037ull;
    // This is 64-bit FNV-1a: xor first, then multiply, wrapping on overflow. Taking bytes as
    // unsigned keeps values above 127 from being sign-extended into the hash.
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    char sum[32];
    std::snprintf(sum, sizeof sum, "sum %016llx\n", static_cast<unsigned long long>(hash));
    return text + sum;
}

TEST(MatchSnapshot, AWellSummedTextWithAFieldOutOfShapeIsRefused) {
    const std::string good = WriteSnapshot(Of(Played("american", 7, 6), START + 7s));
    // The control case: an unchanged body summed here must be accepted. Only then do the refusals
    // below come from the altered field and not from a wrong checksum.
    ASSERT_TRUE(ReadSnapshot(Resummed(good)));
    // Changes the first occurrence only and sums the result again. The check is an EXPECT because
    // an ASSERT cannot be used in a lambda that returns a value.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return Resummed(text.replace(at, from.size(), to));
    };
    struct Case {
        const char* name;
        std::string text;
    };
    // Several cases would pass a lenient parser, such as 042 for 42 or %41 for a plain A. They are
    // refused so that a snapshot has a single spelling. "refusals 2 1" is Black's count, then
    // White's, as Played leaves them.
    const std::vector<Case> cases = {
        {"another version", replaced("draughts-match 1", "draughts-match 2")},
        {"a line missing", replaced("sequence 42\n", "")},
        {"a field too many", replaced("stake 500 held", "stake 500 held 1")},
        {"an unknown stake state", replaced("stake 500 held", "stake 500 kept")},
        {"a negative stake", replaced("stake 500", "stake -500")},
        {"a number with a tail", replaced("sequence 42", "sequence 42x")},
        {"a number spelt two ways", replaced("sequence 42", "sequence 042")},
        {"an escape in small letters", replaced("Zo%C3%AB", "Zo%c3%ab")},
        {"a side that is neither", replaced("clock 1 b", "clock 1 x")},
        {"a board square that is no piece", replaced("board ", "board x")},
        {"one move fewer than counted", replaced("moves 6", "moves 7")},
        {"a step off the board numbers", replaced("move ", "move 9%2C9 1,2-a,3 ")},
        {"a text escaped two ways", replaced("room ", "room %41")},
        {"a broken escape", replaced("room ", "room %4")},
        {"a draw with a winner", replaced("result -", "result b draw -")},
        {"a win without one", replaced("result -", "result = resigned -")},
        {"two spaces", replaced("refusals 2 1", "refusals 2  1")},
        {"a line after the result", replaced("result -\n", "result -\nresult -\n")},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ReadSnapshot(c.text, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(MatchSnapshot, AMatchItsMovesDoNotLeadToIsNotRestored) {
    const Match original = Played("american", 3, 20);
    const Snapshot good = Of(original, START + 21s);
    // The unchanged snapshot must restore, or the refusals below would prove nothing.
    ASSERT_TRUE(RestoreMatch(good, original.Rule(), Settings{}, START));
    // Each case alters its own copy, so one change never leaks into the next.
    auto changed = [&](auto change) {
        Snapshot s = good;
        change(s);
        return s;
    };
    struct Case {
        const char* name;
        Snapshot snapshot;
        const char* variant;
    };
    const std::vector<Case> cases = {
        {"a piece moved on the board", changed([](Snapshot& s) {
             // Swaps the first black man with the first empty square: the piece count stays right
             // and only the placement disagrees with the moves. The board text must hold both
             // characters.
             std::swap(s.Board[s.Board.find('b')], s.Board[s.Board.find('.')]);
         }),
         "american"},
        {"the other side to move",
         changed([](Snapshot& s) { s.ToMove = UnitTypeExtensions::Other(s.ToMove); }), "american"},
        {"a move not legal", changed([](Snapshot& s) { s.History[3] = s.History[2]; }), "american"},
        {"a move missing", changed([](Snapshot& s) { s.History.pop_back(); }), "american"},
        {"other draw counts", changed([](Snapshot& s) { s.QuietPlies += 1; }), "american"},
        {"another variant", good, "english"},
    };
    // The last case passes an untouched snapshot with a different rule, so there the mismatch lies
    // in the argument.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(RestoreMatch(c.snapshot, Variant(c.variant), Settings{}, START, &error))
            << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

}  // namespace
