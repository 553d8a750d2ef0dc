// One refereed match as a value: what it accepts and refuses, the position after a move, the
// end of a match (no moves left, time, refusals, forfeits, a draw rule) and the clock.
#include <gtest/gtest.h>

#include <random>

#include "match_rules/match.h"
#include "match_rules/referee/match_wire.h"
#include "rules/rules.h"

namespace {

using namespace MatchRules;
using namespace std::chrono_literals;

// Throws on an unknown id, so a typing error in a test shows up by name and not as a null
// dereference.
const Rule& Variant(const char* id) {
    const Rule* rule = Rules::Default().Find(id);
    if (!rule) throw std::runtime_error(std::string("no variant ") + id);
    return *rule;
}

class MatchTest : public ::testing::Test {
protected:
    // Must stay declared before `match`, whose initializer reads it: members are initialized in
    // the order of their declaration.
    Clock::time_point start = Clock::time_point{} + 1h;
    // GoogleTest builds a new fixture for every test, so each one starts from an unplayed match
    // with default settings.
    Match match{Variant("american"), Settings{}, start};

    // Needs a running match, since an ended one has an empty list.
    WireMove AnyLegal() { return match.LegalMoves().front(); }
    // Plays legal moves, the one that leaves the other side the fewest replies first, until
    // a capture is due for the side to move.
    void PlayUntilACaptureIsDue(std::mt19937& random) {
        for (int ply = 0; ply < 200 && match.Running(); ++ply) {
            const auto legal = match.LegalMoves();
            // Looking at one move is enough: captures are compulsory, so when one is due, every
            // legal move begins with a capture.
            if (!legal.front().Steps.front().Captured.empty()) return;
            // The caller's generator picks the move, so a fixed seed leads to the same position on
            // every run.
            const WireMove move = legal[random() % legal.size()];
            ASSERT_TRUE(match.Play(match.SideToMove(), move, start).Accepted());
        }
        FAIL() << "no capture came up";
    }
};

TEST_F(MatchTest, RefusedMovesChangeNothingButTheSendersCount) {
    const WireMove legal = AnyLegal();
    WireMove otherEnd = legal;
    // An opening step goes one row and one column. Two more rows make it three rows and one
    // column, which is no diagonal.
    otherEnd.Steps[0].End = {legal.Steps[0].End.x, legal.Steps[0].End.y + 2};
    WireMove claimedCapture = legal;
    // The squares stay legal and only the claim of a captured piece is false, so the referee must
    // check that claim as well as the path.
    claimedCapture.Steps[0].Captured = "0,7";
    WireMove noSteps = legal;
    noSteps.Steps.clear();
    WireMove whitePiece = legal;
    for (int x = 0; x < 8; ++x)
        if (const auto& piece = match.At({x, 7}); piece && piece->Side == UnitType::White) whitePiece.UnitId = piece->Id;
    // Makes sure the scan of the far row really found a White piece; otherwise the case below
    // would send the legal move.
    ASSERT_NE(whitePiece.UnitId, legal.UnitId);
    WireMove unknown = legal;
    unknown.UnitId = "3,3";

    struct Case {
        const char* name;
        UnitType side;
        WireMove move;
        Refusal expected;
    };
    const std::vector<Case> cases = {
        {"White moves first", UnitType::White, legal, Refusal::NotYourTurn},
        {"a piece of the other colour", UnitType::Black, whitePiece, Refusal::NotYourPiece},
        {"no such piece", UnitType::Black, unknown, Refusal::UnknownPiece},
        {"a square it cannot reach", UnitType::Black, otherEnd, Refusal::IllegalMove},
        {"a capture that is not there", UnitType::Black, claimedCapture, Refusal::IllegalMove},
        {"no steps", UnitType::Black, noSteps, Refusal::IllegalMove},
    };
    int blackRefusals = 0;
    // All cases run on the same match, so the refusals add up from one to the next and each must
    // leave the position and the turn as they were.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Verdict verdict = match.Play(c.side, c.move, start + 1s);
        EXPECT_EQ(verdict.Refused, c.expected);
        EXPECT_FALSE(verdict.Message.empty());
        // A tally kept apart from the match, to be compared with its own count after the loop.
        if (c.side == UnitType::Black) ++blackRefusals;
        // Three refusals are allowed; the fourth would end the match.
        EXPECT_EQ(verdict.Ended.has_value(), match.Refusals(c.side) > 3);
        // Once the match has ended, every further move is answered with NotRunning, which none of
        // the cases expects.
        if (verdict.Ended) break;
    }
    EXPECT_EQ(match.Refusals(UnitType::White), 1);
    EXPECT_EQ(match.Refusals(UnitType::Black), std::min(blackRefusals, 4));
    EXPECT_TRUE(match.History().empty());
    // The position is the start position still.
    EXPECT_EQ(match.At(legal.Steps[0].Start)->Id, legal.UnitId);
}

TEST_F(MatchTest, TheFourthRefusalLosesAndNothingIsAcceptedAfterTheEnd) {
    const WireMove legal = AnyLegal();
    // White sends while Black is to move. A refusal counts against its sender even out of turn, so
    // White can lose without ever having had a move.
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(match.Play(UnitType::White, legal, start).Ended) << i;
    const Verdict fourth = match.Play(UnitType::White, legal, start);
    ASSERT_TRUE(fourth.Ended);
    EXPECT_EQ(fourth.Ended->Winner, UnitType::Black);
    EXPECT_EQ(fourth.Ended->Reason, EndReason::Refusals);
    // Black was to move and the move is legal, so only the end of the match can be the reason.
    EXPECT_EQ(match.Play(UnitType::Black, legal, start).Refused, Refusal::NotRunning);
    // The first end stands: a later forfeit returns nothing and leaves the recorded outcome as it
    // was.
    EXPECT_FALSE(match.Forfeit(UnitType::Black, EndReason::Resigned));
    EXPECT_EQ(match.Outcome()->Reason, EndReason::Refusals);
}

TEST_F(MatchTest, AnAcceptedMoveMovesThePieceHandsTheTurnOverAndRestartsTheClock) {
    const WireMove move = AnyLegal();
    const VecInt from = move.Steps.front().Start;
    const VecInt to = move.Steps.back().End;
    const Verdict verdict = match.Play(UnitType::Black, move, start + 5s);
    ASSERT_TRUE(verdict.Accepted()) << verdict.Message;
    EXPECT_FALSE(match.At(from));
    ASSERT_TRUE(match.At(to));
    EXPECT_EQ(match.At(to)->Id, move.UnitId);
    EXPECT_EQ(match.SideToMove(), UnitType::White);
    // The new turn counts from the moment of the move, not from the old deadline: 5s played, 30s
    // for the turn and 2s of grace give start + 37s.
    EXPECT_EQ(match.Deadline(), start + 5s + 30s + 2s);
    EXPECT_EQ(match.History(), std::vector<WireMove>{move});
    // The same move again is the other side's turn now.
    EXPECT_EQ(match.Play(UnitType::Black, move, start + 6s).Refused, Refusal::NotYourTurn);
}

TEST_F(MatchTest, ACaptureIsCompulsoryAndTakesThePieceOff) {
    std::mt19937 random(7);
    PlayUntilACaptureIsDue(random);
    const UnitType side = match.SideToMove();
    // Taken from the legal moves while a capture is due, so it is a capture whichever move comes
    // first.
    const WireMove capture = AnyLegal();
    // Any quiet step of the side is refused while the capture is due.
    Match quiet = match;
    // Records that a quiet step was really found, since the search could otherwise pass without
    // trying one. It also ends both outer loops after the first attempt.
    bool triedQuiet = false;
    for (int x = 0; x < 8 && !triedQuiet; ++x)
        for (int y = 0; y < 8 && !triedQuiet; ++y) {
            const auto& piece = quiet.At({x, y});
            // Kings are left out because the target below is worked out as one step forward, which
            // is how a man moves.
            if (!piece || piece->Side != side || piece->Crowned) continue;
            // Black advances towards higher y, White towards lower.
            const int forward = side == UnitType::Black ? 1 : -1;
            for (int dx : {-1, 1}) {
                const VecInt target{x + dx, y + forward};
                // The bounds are tested before the square is read, so `At` is never asked for a
                // square off the board.
                if (target.x < 0 || target.x > 7 || target.y < 0 || target.y > 7 || quiet.At(target)) continue;
                // Played on the copy, so the refusal is not counted in the match that makes the
                // real capture below.
                EXPECT_EQ(quiet.Play(side, {piece->Id, {{{x, y}, target, ""}}}, start).Refused, Refusal::IllegalMove);
                triedQuiet = true;
                break;
            }
        }
    EXPECT_TRUE(triedQuiet);

    const std::string captured = capture.Steps.front().Captured;
    ASSERT_TRUE(match.Play(side, capture, start).Accepted());
    // Searches the whole board by id, so the captured piece must be gone and not merely moved to
    // another square.
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) EXPECT_FALSE(match.At({x, y}) && match.At({x, y})->Id == captured);
}

// A whole game of legal moves to its end: every move accepted, men crowned on the far row
// only, and the end comes when the side to move has no move, the last mover winning.
TEST_F(MatchTest, AGameOfLegalMovesEndsWhenTheSideToMoveCannotMove) {
    for (const char* id : {"american", "international", "czech"}) {
        SCOPED_TRACE(id);
        Match game(Variant(id), Settings{}, start);
        std::mt19937 random(11);
        int plies = 0;
        bool crowned = false;
        // The limit keeps a game that never finishes from hanging the test; the assertion after
        // the loop then reports it.
        while (game.Running() && plies < 2000) {
            const auto legal = game.LegalMoves();
            ASSERT_FALSE(legal.empty());
            // The reply that leaves the other side the fewest moves, so the game ends.
            std::size_t best = 0, fewest = SIZE_MAX;
            for (std::size_t i = 0; i < legal.size(); ++i) {
                // Each candidate is tried on a copy, so looking ahead leaves the real game's
                // history and clock alone.
                Match trial = game;
                trial.Play(trial.SideToMove(), legal[i], start);
                // A trial that has ended counts as zero replies, the lowest possible, so a winning
                // move is preferred.
                const std::size_t replies = trial.Running() ? trial.LegalMoves().size() : 0;
                // The first move always beats SIZE_MAX. Ties are settled by a coin toss: with
                // replies 7, 5, 5 the choice goes to the first move, then the second, then to the
                // third half the time. The generator is drawn from only on a tie.
                if (replies < fewest || (replies == fewest && random() % 2)) best = i, fewest = replies;
            }
            const WireMove move = legal[best];
            const UnitType side = game.SideToMove();
            // Must be read before the move is played, because the start square is empty
            // afterwards.
            const bool wasCrowned = game.At(move.Steps.front().Start)->Crowned;
            const Verdict verdict = game.Play(side, move, start);
            ASSERT_TRUE(verdict.Accepted()) << verdict.Message;
            const Piece& moved = *game.At(move.Steps.back().End);
            // Only the square where the whole move ends counts. A man that touches the far row in
            // the middle of a capture and jumps on is expected to stay a man.
            const bool farRow = move.Steps.back().End.y == PromotionRow(side, game.Size());
            EXPECT_EQ(moved.Crowned, wasCrowned || farRow);
            crowned = crowned || moved.Crowned;
            ++plies;
            if (verdict.Ended) {
                EXPECT_EQ(verdict.Ended->Winner, side);
                EXPECT_EQ(verdict.Ended->Reason, EndReason::NoMovesLeft);
            }
        }
        ASSERT_FALSE(game.Running()) << "no end after " << plies << " plies";
        EXPECT_TRUE(game.LegalMoves().empty());
        EXPECT_EQ(static_cast<int>(game.History().size()), plies);
        // Without a crowning in each variant the check on the far row would never have seen its
        // true case.
        EXPECT_TRUE(crowned);
    }
}

TEST_F(MatchTest, TheClockLosesTheSideToMoveAtItsDeadlineAndOnlyItCanSayItsTimeRanOut) {
    // 2s to show the board, 30s for the turn and 2s of grace: the first deadline is start + 34s.
    EXPECT_EQ(match.Deadline(), start + 2s + 30s + 2s);  // the board is shown first
    EXPECT_FALSE(match.CheckClock(match.Deadline() - 1ms));
    // Black is to move, so White's word about its own time changes nothing.
    EXPECT_FALSE(match.OwnTimeUp(UnitType::White));
    // The claim ends the match, so it is made on a copy and the original stays running for the
    // clock checks below.
    Match own = match;
    // No time is passed in: the side to move is believed about its own loss even before the
    // deadline.
    const auto said = own.OwnTimeUp(UnitType::Black);
    ASSERT_TRUE(said);
    EXPECT_EQ(said->Winner, UnitType::White);
    EXPECT_EQ(said->Reason, EndReason::TimeUp);

    ASSERT_TRUE(match.Play(UnitType::Black, AnyLegal(), start + 10s).Accepted());
    EXPECT_FALSE(match.CheckClock(start + 41s));
    // The move at 10s gives a deadline of 10 + 30 + 2 = 42s. At 41s nothing happens, while
    // reaching the deadline exactly already loses.
    const auto late = match.CheckClock(start + 42s);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->Winner, UnitType::Black);
    EXPECT_EQ(late->Reason, EndReason::TimeUp);
    EXPECT_FALSE(match.CheckClock(start + 43s));  // told once
}

TEST_F(MatchTest, AForfeitGivesTheOtherSideTheMatch) {
    // It is Black's turn, which shows that a side can forfeit while the other is to move.
    const auto left = match.Forfeit(UnitType::White, EndReason::OpponentLeft);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->Winner, UnitType::Black);
    EXPECT_EQ(left->Reason, EndReason::OpponentLeft);
    EXPECT_FALSE(match.Running());
}

TEST_F(MatchTest, ADrawRuleEndsTheMatchWithoutAWinner) {
    Settings settings;
    // The rule is given the match after each accepted move: no value means play on, and a text
    // ends the match as a draw and becomes its detail.
    settings.DrawRule = [](const Match& m) -> std::optional<std::string> {
        // The move just played is already in the history, so the second ply is the one that ends
        // the match.
        if (m.History().size() < 2) return std::nullopt;
        return "two moves played";
    };
    Match drawn(Variant("american"), settings, start);
    EXPECT_FALSE(drawn.Play(UnitType::Black, drawn.LegalMoves().front(), start).Ended);
    const Verdict second = drawn.Play(UnitType::White, drawn.LegalMoves().front(), start);
    ASSERT_TRUE(second.Ended);
    EXPECT_FALSE(second.Ended->Winner);
    EXPECT_EQ(second.Ended->Reason, EndReason::Draw);
    EXPECT_EQ(second.Ended->Detail, "two moves played");
}

// The match keeps only the positions its draw counts can still reach; the counts must be
// those of the whole game's history.
TEST(MatchDrawCounts, EqualThoseOfTheWholeHistoryAtEveryPly) {
    int inEnding = 0, repeated = 0;
    for (const char* id : {"international", "american"})
        for (unsigned seed = 1; seed <= 40; ++seed) {
            const Rule& rule = Variant(id);
            const Clock::time_point start = Clock::time_point{} + 1h;
            Match match(rule, Settings{}, start);
            // Builds the position from what the match shows of its board, so the comparison does
            // not lean on the match's own stored positions. It captures the match by reference and
            // so reads the current state at each call.
            auto position = [&] {
                BoardData board({match.Size(), match.Size()});
                for (int x = 0; x < match.Size(); ++x)
                    for (int y = 0; y < match.Size(); ++y)
                        if (const auto& piece = match.At({x, y})) board.PlaceUnit({x, y}, piece->Side, piece->Crowned);
                return DrawPosition::Of(board, match.SideToMove());
            };
            PositionHistory whole(rule.Draw());
            // The start position is the first occurrence and must be entered before any move, or
            // every later return to it would be counted one short.
            whole.Reset(position());
            std::mt19937 random(seed);
            for (int ply = 0; ply < 400 && match.Running(); ++ply) {
                const auto legal = match.LegalMoves();
                match.Play(match.SideToMove(), legal[random() % legal.size()], start);
                // Pushed after every ply, the last one included, to keep the full history in step
                // with the match.
                whole.Push(position());
                SCOPED_TRACE(std::string(id) + " seed " + std::to_string(seed) + " ply " + std::to_string(ply));
                // Stops at the first difference, since the counts of later plies build on this
                // one.
                ASSERT_EQ(match.Occurrences(), whole.Occurrences());
                ASSERT_EQ(match.QuietPlies(), whole.QuietPlies());
                ASSERT_EQ(match.EndingPlies(), whole.EndingPlies());
                // A true comparison adds one, so these count plies, not games.
                inEnding += whole.EndingPlies() > 0;
                repeated += whole.Occurrences() > 1;
            }
        }
    // The games reach what is worth checking.
    EXPECT_GT(inEnding, 0);
    EXPECT_GT(repeated, 0);
}

TEST(MatchWireTest, AMoveRoundTripsAndTheReaderIgnoresOtherMembersButNotAWrongShape) {
    // A double capture: from 2,2 over 3,3 to 4,4, then over 5,5 to 6,6. The second step starts
    // where the first ends.
    const WireMove move{"2,2", {{{2, 2}, {4, 4}, "3,3"}, {{4, 4}, {6, 6}, "5,5"}}};
    const std::string text = MatchReferee::EncodeMove(move);
    // Compared as exact text, so member names and their order are part of what is fixed here.
    EXPECT_EQ(text,
              "{\"unitId\":\"2,2\",\"moves\":[{\"startCoordinate\":{\"x\":2,\"y\":2},\"endCoordinate\":{\"x\":4,"
              "\"y\":4},\"destroyUnitId\":\"3,3\"},{\"startCoordinate\":{\"x\":4,\"y\":4},\"endCoordinate\":{"
              "\"x\":6,\"y\":6},\"destroyUnitId\":\"5,5\"}]}");
    EXPECT_EQ(MatchReferee::DecodeMove(text), move);
    // Drops the opening brace and puts an extra member in front, so the reader meets an unknown
    // name before the ones it needs.
    EXPECT_EQ(MatchReferee::DecodeMove("{\"sent\":5," + text.substr(1)), move);
    // In turn: an array instead of an object, no unit id, a coordinate given as text, a unit id
    // given as a number, and no JSON at all. Each must also leave an error text.
    for (const char* bad : {"[]", "{\"moves\":[]}", "{\"unitId\":\"1,1\",\"moves\":[{\"startCoordinate\":{\"x\":\"1\"}}]}",
                            "{\"unitId\":5}", "not json"}) {
        std::string error;
        EXPECT_FALSE(MatchReferee::DecodeMove(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    EXPECT_FALSE(MatchReferee::DecodeMove("{\"unitId\":\"" + std::string(20000, 'a') + "\"}"));
}

}  // namespace
