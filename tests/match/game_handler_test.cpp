// The referee: set-up, the order of a turn, accepted and refused requests (the position never
// changes on a refusal), crowning at the end of a move only, each kind of result, and a
// match scene left in the middle of a move.
#include <random>

#include "match/board_conversions.h"
#include "match_fixture.h"
#include "platform/services/errors.h"
#include "rules/start_position.h"

namespace MatchTests {
namespace {

template <class Error, class Call>
std::string ErrorOf(Call call) {
    try {
        call();
    } catch (const Error& e) {
        return e.what();
    }
    return "no error";
}

using GameHandlerTest = MatchTest;

// --- Set-up -----------------------------------------------------------------------------

TEST_F(GameHandlerTest, InitPlacesTheStartPositionAndGivesEachPlayerItsOwnPieces) {
    BuildMatch(PlainRule());
    Platform::LogCapture capture;
    handler->Init(Params());

    const std::vector<StartPiece> start = StartPosition(rule);
    ASSERT_EQ(handler->Units().size(), 24u);
    ASSERT_EQ(handler->ActiveUnits().size(), 24u);
    std::vector<std::string> expectedLines;
    for (std::size_t i = 0; i < start.size(); ++i) {
        Handle<IUnit> unit = handler->Units()[i];
        EXPECT_EQ(unit->Id(), start[i].Id);
        EXPECT_EQ(unit->UnitType(), start[i].UnitType);
        EXPECT_FALSE(unit->Crowned());
        Handle<IBox> box = board->BoxAt(start[i].Coordinate);
        EXPECT_TRUE(unit->Box() == box);
        EXPECT_TRUE(box->Unit() == unit);
        EXPECT_EQ(unit->SceneTransform().Position(), box->SceneTransform().Position());
        if (start[i].UnitType == ::UnitType::Black)
            expectedLines.push_back("x:" + std::to_string(start[i].Coordinate.x) +
                                    " y:" + std::to_string(start[i].Coordinate.y));
    }
    EXPECT_EQ(capture.Lines(), expectedLines);  // Black pieces only
    EXPECT_EQ(expectedLines.size(), 12u);

    for (auto& [player, side] : {std::pair{black, ::UnitType::Black}, {white, ::UnitType::White}}) {
        EXPECT_TRUE(player->GameHandler() == Handle<IGameHandler>(handler));
        const std::vector<Handle<IUnit>> own = player->ActiveUnits()();
        EXPECT_EQ(own.size(), 12u);
        for (const auto& unit : own) EXPECT_EQ(unit->UnitType(), side);
    }
    EXPECT_EQ(timer->Duration(), 30);
    EXPECT_EQ(handler->BoardSize(), (VecInt{8, 8}));

    EXPECT_TRUE(handler->GetUnitById("7,7") == board->BoxAt({7, 7})->Unit());
    EXPECT_FALSE(handler->GetUnitById("7, 7"));
    EXPECT_FALSE(handler->GetUnitById("0,1"));  // a square no piece started on

    // A second Init keeps the first.
    GameHandler::InitParams again = Params();
    again.TurnTime = 5;
    handler->Init(again);
    EXPECT_EQ(handler->Units().size(), 24u);
    EXPECT_EQ(handler->TurnTime(), 30);
}

TEST_F(GameHandlerTest, CallsInTheWrongStateAreRefusedWithTheirMessages) {
    BuildMatch(PlainRule());
    EXPECT_EQ(ErrorOf<InvalidOperationError>([&] { handler->StartTheGame(); }),
              "This Should be Initialized before Call this Method.");

    GameHandler::InitParams noTimer = Params();
    noTimer.Timer = {};
    EXPECT_THROW(handler->Init(noTimer), NullReferenceError);
    EXPECT_FALSE(handler->Initialized());
    EXPECT_TRUE(board->units.empty());

    handler->SetTurnTime(20);  // allowed before the start
    handler->Init(Params());
    InFrame([&] { handler->StartTheGame(); });
    EXPECT_EQ(ErrorOf<InvalidOperationError>([&] { handler->StartTheGame(); }),
              "Game is Already Started.");
    EXPECT_EQ(ErrorOf<InvalidOperationError>([&] { handler->SetTurnTime(10); }),
              "Cannot be Change the time after start the game");
    EXPECT_EQ(handler->TurnTime(), 30);
}

// --- The order of a turn ----------------------------------------------------------------

TEST_F(GameHandlerTest, BlackMovesFirstAndItsClockRunsOnlyOnceItHasTakenTheTurn) {
    StartMatch(PlainRule());
    black->completeTurnAtOnce = false;
    InFrame([&] { handler->StartTheGame(); });
    EXPECT_EQ(handler->CurrentState(), GameHandlerState::Playing);
    EXPECT_TRUE(handler->CurrentPlayer() == Handle<IPlayer>(black));
    EXPECT_EQ(log, (std::vector<std::string>{"Black.SetTurn(true)"}));
    EXPECT_FALSE(timer->Running());
    Frames(10);
    EXPECT_EQ(handler->TurnElapsedTime(), 0);

    InFrame([&] { black->pendingTurn(); });
    EXPECT_EQ(log.back(), "TurnStart Black");
    EXPECT_TRUE(timer->Running());
    Frames(20);
    EXPECT_NEAR(handler->TurnElapsedTime(), 1.0f, 1e-4);
}

TEST_F(GameHandlerTest, AnAcceptedMoveIsAppliedWhenItsTaskCompletesThenTheTurnPasses) {
    StartMatch(PlainRule());
    InFrame([&] { handler->StartTheGame(); });
    const std::string before = Position();
    std::vector<MoveRequestPtr> accepted;
    black->OnPlayerRequestAcceptedToMove().Add(
        [&](Handle<IPlayer>, MoveRequestPtr request) { accepted.push_back(request); });

    std::optional<MoveInfo> move = Find(black, {2, 2}, {{3, 3}});
    ASSERT_TRUE(move);
    MoveRequestPtr request = RequestOf(*move);
    MoveTaskPtr task = black->Request(request);
    ASSERT_TRUE(task);
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(accepted[0], request);  // the very request that was sent
    EXPECT_EQ(task->Moves, request->Moves);
    EXPECT_FALSE(timer->Running());
    EXPECT_EQ(Position(), before);  // nothing moves while the player animates

    log.clear();
    task->MarkAsComplete();
    EXPECT_FALSE(board->BoxAt({2, 2})->Unit());
    EXPECT_TRUE(board->BoxAt({3, 3})->Unit() == move->Unit);
    EXPECT_TRUE(move->Unit->Box() == board->BoxAt({3, 3}));
    EXPECT_EQ(log, (std::vector<std::string>{"TurnEnd Black", "Black.SetTurn(false)",
                                             "White.SetTurn(true)", "TurnStart White"}));
    EXPECT_TRUE(handler->CurrentPlayer() == Handle<IPlayer>(white));
    EXPECT_TRUE(timer->Running());
    EXPECT_EQ(timer->TimeLeft(), 30);
}

// --- Results ----------------------------------------------------------------------------

struct ResultCase {
    const char* name;
    std::vector<Piece> position;
    VecInt blackFrom;  // Black's first move; later moves are the first legal ones
    VecInt blackTo;
    const char* winner;
};

TEST_F(GameHandlerTest, ScriptedPlayersReachEachKindOfEnd) {
    const std::vector<ResultCase> cases = {
        {"Black takes White's last piece", {{{2, 2}, "B"}, {{3, 3}, "W"}}, {2, 2}, {4, 4}, "Black"},
        {"White is left with a blocked piece",
         {{{0, 0}, "B"}, {{2, 0}, "B"}, {{0, 2}, "B"}, {{2, 2}, "B"}, {{1, 1}, "W"}},
         {2, 2},
         {3, 3},
         "Black"},
        {"White takes Black's last piece", {{{2, 2}, "B"}, {{4, 4}, "W"}}, {2, 2}, {3, 3}, "White"},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        StartMatch(PlainRule());
        Arrange(c.position);
        bool first = true;
        black->chooser = [&](const std::vector<MoveInfo>& legal) -> std::optional<MoveInfo> {
            if (!first) return legal.empty() ? std::nullopt : std::optional(legal[0]);
            first = false;
            return Find(black, c.blackFrom, {c.blackTo});
        };
        white->chooser = [](const std::vector<MoveInfo>& legal) -> std::optional<MoveInfo> {
            return legal.empty() ? std::nullopt : std::optional(legal[0]);
        };
        black->animationFrames = white->animationFrames = 3;
        InFrame([&] { handler->StartTheGame(); });
        Frames(30);

        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].Winner->Name(), c.winner);
        EXPECT_EQ(results[0].GameOverReason, GameOverReason::End);
        EXPECT_EQ(handler->CurrentState(), GameHandlerState::Over);
        EXPECT_EQ(handler->CurrentTurnState(), TurnState::None);
        EXPECT_FALSE(handler->CurrentPlayer());
        EXPECT_EQ(handler->TurnElapsedTime(), -1);
        // The match ends without ending the winner's turn.
        EXPECT_NE(log.back().rfind("TurnEnd", 0), 0u) << log.back();
    }
}

TEST_F(GameHandlerTest, ACapturedPieceLeavesPlayButStaysFindableById) {
    StartMatch(PlainRule());
    Arrange({{{2, 2}, "B"}, {{3, 3}, "W"}, {{7, 7}, "W"}});
    Handle<IUnit> victim = board->BoxAt({3, 3})->Unit();
    InFrame([&] { handler->StartTheGame(); });
    MoveTaskPtr task = black->Request(RequestOf(*Find(black, {2, 2}, {{4, 4}})));
    ASSERT_TRUE(task);
    EXPECT_TRUE(board->BoxAt({3, 3})->Unit() == victim);  // still there during the animation
    task->MarkAsComplete();
    EXPECT_FALSE(board->BoxAt({3, 3})->Unit());
    const auto& active = handler->ActiveUnits();
    EXPECT_EQ(std::count(active.begin(), active.end(), victim), 0);
    EXPECT_EQ(handler->Units().size(), 24u);
    EXPECT_TRUE(handler->GetUnitById(victim->Id()) == victim);
    const auto whites = white->ActiveUnits()();
    EXPECT_EQ(std::count(whites.begin(), whites.end(), victim), 0);
    EXPECT_TRUE(results.empty());  // White still has (7,7)
}

TEST_F(GameHandlerTest, RunningOutOfTimeLosesTheMatchForThePlayerToMove) {
    struct Case {
        const char* name;
        bool blackMoves;
        const char* winner;
    };
    for (const Case& c : {Case{"Black lets its first turn run out", false, "White"},
                          Case{"White lets its turn run out", true, "Black"}}) {
        SCOPED_TRACE(c.name);
        results.clear();
        StartMatch(PlainRule());
        if (c.blackMoves)
            black->chooser = [](const std::vector<MoveInfo>& legal) {
                return std::optional(legal[0]);
            };
        clock->frameTime = 0.5f;
        InFrame([&] { handler->StartTheGame(); });
        // The idle player's clock starts at the latest in this frame: 60 frames of 0.5 s.
        Frames(c.blackMoves ? 59 : 58);
        EXPECT_TRUE(results.empty());
        Frames(2);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].Winner->Name(), c.winner);
        EXPECT_EQ(results[0].GameOverReason, GameOverReason::TimeUp);
        EXPECT_EQ(handler->TurnElapsedTime(), -1);
        Frames(100);
        EXPECT_EQ(results.size(), 1u);
        clock->frameTime = 0.05f;
    }
}

// --- Crowning ---------------------------------------------------------------------------

TEST_F(GameHandlerTest, APawnEndingOnItsLastRowIsCrownedBeforeTheTurnPasses) {
    struct Case {
        const char* name;
        std::vector<Piece> position;
        bool whiteMoves;  // Black first plays (0,2) -> (1,3)
        VecInt from, to;
    };
    const std::vector<Case> cases = {
        {"Black on row 7", {{{2, 6}, "B"}, {{7, 3}, "W"}}, false, {2, 6}, {3, 7}},
        {"White on row 0", {{{0, 2}, "B"}, {{5, 1}, "W"}}, true, {5, 1}, {4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartMatch(PlainRule());
        Arrange(c.position);
        InFrame([&] { handler->StartTheGame(); });
        if (c.whiteMoves)
            black->Request(RequestOf(*Find(black, {0, 2}, {{1, 3}})))->MarkAsComplete();
        Handle<ScriptedPlayer> mover = c.whiteMoves ? white : black;
        Handle<FakeUnit> unit = board->UnitAt(c.from);
        unit->deferCrown = true;
        MoveTaskPtr task = mover->Request(RequestOf(*Find(mover, c.from, {c.to})));
        ASSERT_TRUE(task);
        log.clear();
        task->MarkAsComplete();
        EXPECT_EQ(unit->crownCalls, 1);
        EXPECT_TRUE(board->BoxAt(c.to)->Unit() == Handle<IUnit>(unit));
        EXPECT_TRUE(log.empty());  // the turn waits for the crown
        EXPECT_TRUE(handler->CurrentPlayer() == Handle<IPlayer>(mover));

        unit->pendingCrown();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), std::string("TurnEnd ") + mover->Name());
        EXPECT_TRUE(handler->CurrentPlayer() == handler->GetOther(mover));
    }
}

TEST_F(GameHandlerTest, APawnCrossingItsLastRowInTheMiddleOfACaptureIsNotCrowned) {
    StartMatch(BackwardRule());
    Arrange({{{1, 5}, "B"}, {{2, 6}, "W"}, {{4, 6}, "W"}, {{7, 1}, "W"}});
    Handle<FakeUnit> pawn = board->UnitAt({1, 5});
    InFrame([&] { handler->StartTheGame(); });
    std::optional<MoveInfo> capture = Find(black, {1, 5}, {{3, 7}, {5, 5}});
    ASSERT_TRUE(capture);  // through (3,7), Black's last row
    MoveTaskPtr task = black->Request(RequestOf(*capture));
    ASSERT_TRUE(task);
    task->MarkAsComplete();
    EXPECT_EQ(pawn->crownCalls, 0);
    EXPECT_EQ(Position(), "5,5=B 7,1=W ");
    EXPECT_TRUE(handler->CurrentPlayer() == Handle<IPlayer>(white));
}

TEST_F(GameHandlerTest, AQuietMoveOffTheLastRowCrownsNobody) {
    StartMatch(PlainRule());
    InFrame([&] { handler->StartTheGame(); });
    Handle<FakeUnit> pawn = board->UnitAt({2, 2});
    black->Request(RequestOf(*Find(black, {2, 2}, {{3, 3}})))->MarkAsComplete();
    EXPECT_EQ(pawn->crownCalls, 0);
}

// --- Refusals ---------------------------------------------------------------------------

// Black to move with a compulsory double capture by (1,5) and a free pawn on (0,0).
const std::vector<Piece> kCapturePosition = {
    {{1, 5}, "B"}, {{0, 0}, "B"}, {{2, 6}, "W"}, {{4, 6}, "W"}, {{7, 1}, "W"}};

struct RefusalCase {
    const char* name;
    bool fromWhite;  // sent by the player whose turn it is not
    std::function<MoveRequestPtr(const MoveInfo& capture, MatchTest&)> make;
};

class RefusalTest : public MatchTest {
public:
    std::optional<MoveInfo> FindIn(Handle<ScriptedPlayer> p, VecInt from,
                                   std::vector<VecInt> ends) {
        return Find(p, from, ends);
    }
    Handle<FakeBoard> Board() { return board; }
    Handle<ScriptedPlayer> White() { return white; }
};

TEST_F(RefusalTest, RequestsThatAreNotExactlyOneLegalAlternativeAreRefusedAndChangeNothing) {
    const std::vector<RefusalCase> cases = {
        {"a piece of the other side, though it has a legal move", false,
         [](const MoveInfo&, MatchTest& t) {
             auto& self = static_cast<RefusalTest&>(t);
             return RequestOf(self.White()->Legal().at(0));
         }},
        {"the capture without its last step", false,
         [](const MoveInfo& capture, MatchTest&) {
             auto request = RequestOf(capture);
             request->Moves.pop_back();
             return request;
         }},
        {"the capture with one more step", false,
         [](const MoveInfo& capture, MatchTest& t) {
             auto& self = static_cast<RefusalTest&>(t);
             auto request = RequestOf(capture);
             request->Moves.push_back(
                 Move{self.Board()->BoxAt({5, 5}), self.Board()->BoxAt({6, 6}), {}});
             return request;
         }},
        {"a quiet move while a capture is compulsory", false,
         [](const MoveInfo&, MatchTest& t) {
             auto& self = static_cast<RefusalTest&>(t);
             auto request = std::make_shared<MoveRequest>();
             request->Unit = self.Board()->BoxAt({0, 0})->Unit();
             request->Moves = {Move{self.Board()->BoxAt({0, 0}), self.Board()->BoxAt({1, 1}), {}}};
             return request;
         }},
        {"the capture naming the wrong captured pieces", false,
         [](const MoveInfo& capture, MatchTest&) {
             auto request = RequestOf(capture);
             std::swap(request->Moves[0].DestroyableUnit, request->Moves[1].DestroyableUnit);
             return request;
         }},
        {"the capture's steps for another piece", false,
         [](const MoveInfo& capture, MatchTest& t) {
             auto& self = static_cast<RefusalTest&>(t);
             auto request = RequestOf(capture);
             request->Unit = self.Board()->BoxAt({0, 0})->Unit();
             return request;
         }},
        {"a request without steps", false,
         [](const MoveInfo& capture, MatchTest&) {
             auto request = RequestOf(capture);
             request->Moves.clear();
             return request;
         }},
        {"a legal move of White during Black's turn", true,
         [](const MoveInfo&, MatchTest& t) {
             auto& self = static_cast<RefusalTest&>(t);
             return RequestOf(self.White()->Legal().at(0));
         }},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartMatch(BackwardRule());
        Arrange(kCapturePosition);
        InFrame([&] { handler->StartTheGame(); });
        std::optional<MoveInfo> capture = Find(black, {1, 5}, {{3, 7}, {5, 5}});
        ASSERT_TRUE(capture);
        int accepted = 0;
        for (auto& p : {black, white})
            p->OnPlayerRequestAcceptedToMove().Add(
                [&](Handle<IPlayer>, MoveRequestPtr) { ++accepted; });
        const std::string before = Position();
        log.clear();

        MoveRequestPtr request = c.make(*capture, *this);
        EXPECT_FALSE((c.fromWhite ? white : black)->Request(request));
        EXPECT_EQ(accepted, 0);
        EXPECT_EQ(Position(), before);
        EXPECT_TRUE(log.empty());
        EXPECT_TRUE(handler->CurrentPlayer() == Handle<IPlayer>(black));
        // A refused request leaves the clock running, so a stray or hostile one cannot freeze it.
        EXPECT_TRUE(timer->Running());

        // The turn is still Black's, and the legal capture still goes through.
        MoveTaskPtr task = black->Request(RequestOf(*capture));
        ASSERT_TRUE(task);
        task->MarkAsComplete();
        EXPECT_EQ(Position(), "0,0=B 5,5=B 7,1=W ");
    }
}

TEST_F(GameHandlerTest, RequestsBeforeTheStartAndAfterAStopAreRefused) {
    StartMatch(PlainRule());
    std::optional<MoveInfo> move = Find(black, {2, 2}, {{3, 3}});
    ASSERT_TRUE(move);
    const std::string before = Position();
    EXPECT_FALSE(black->Request(RequestOf(*move)));
    InFrame([&] { handler->StartTheGame(); });
    handler->StopTheGame();
    EXPECT_EQ(handler->CurrentState(), GameHandlerState::Stopped);
    EXPECT_FALSE(black->Request(RequestOf(*move)));
    EXPECT_EQ(Position(), before);
}

TEST_F(GameHandlerTest, AfterAnAcceptedMoveTheTurnTakesNoFurtherRequest) {
    StartMatch(PlainRule());
    black->completeTurnAtOnce = false;
    InFrame([&] { handler->StartTheGame(); });
    black->pendingTurn();
    // Two different legal moves; (2,2) -> (3,3) is accepted first.
    std::optional<MoveInfo> first = Find(black, {2, 2}, {{3, 3}});
    std::optional<MoveInfo> second = Find(black, {0, 2}, {{1, 3}});
    ASSERT_TRUE(first && second);
    const std::string start = Position();
    MoveTaskPtr task = black->Request(RequestOf(*first));
    ASSERT_TRUE(task);

    // While it is being animated: neither another move nor the same one again.
    EXPECT_FALSE(black->Request(RequestOf(*second)));
    EXPECT_FALSE(black->Request(RequestOf(*first)));
    EXPECT_EQ(Position(), start);

    task->MarkAsComplete();
    const std::string afterFirst = Position();
    EXPECT_TRUE(board->BoxAt({3, 3})->Unit());
    EXPECT_TRUE(board->BoxAt({0, 2})->Unit());
    // While the turn is being handed over (Black has not given it up yet): still refused.
    EXPECT_TRUE(handler->CurrentPlayer() == Handle<IPlayer>(black));
    EXPECT_FALSE(black->Request(RequestOf(*second)));
    // A second completion of the same task plays nothing again.
    task->MarkAsComplete();
    EXPECT_EQ(Position(), afterFirst);
    EXPECT_EQ(LogOf({"TurnEnd"}), (std::vector<std::string>{"TurnEnd Black"}));

    black->pendingTurn();
    EXPECT_TRUE(handler->CurrentPlayer() == Handle<IPlayer>(white));
    EXPECT_EQ(LogOf({"TurnStart"}),
              (std::vector<std::string>{"TurnStart Black", "TurnStart White"}));
}

TEST_F(GameHandlerTest, ARequestDuringTheCrowningIsRefused) {
    StartMatch(PlainRule());
    Arrange({{{2, 6}, "B"}, {{0, 0}, "B"}, {{7, 3}, "W"}});
    Handle<FakeUnit> pawn = board->UnitAt({2, 6});
    pawn->deferCrown = true;
    InFrame([&] { handler->StartTheGame(); });
    black->Request(RequestOf(*Find(black, {2, 6}, {{3, 7}})))->MarkAsComplete();
    const std::string crowned = Position();
    std::optional<MoveInfo> other = Find(black, {0, 0}, {{1, 1}});
    ASSERT_TRUE(other);
    EXPECT_FALSE(black->Request(RequestOf(*other)));
    EXPECT_EQ(Position(), crowned);
    pawn->pendingCrown();
    EXPECT_TRUE(handler->CurrentPlayer() == Handle<IPlayer>(white));
}

// --- Stopping and leaving the scene -----------------------------------------------------

TEST_F(GameHandlerTest, AStoppedMatchPassesNoTurnAndHasNoResult) {
    StartMatch(PlainRule());
    InFrame([&] { handler->StartTheGame(); });
    MoveTaskPtr task = black->Request(RequestOf(*Find(black, {2, 2}, {{3, 3}})));
    handler->StopTheGame();
    log.clear();
    task->MarkAsComplete();  // the animation ends after the stop: the board still follows
    EXPECT_TRUE(board->BoxAt({3, 3})->Unit());
    EXPECT_TRUE(log.empty());

    // Stopped during a turn whose clock is running: its time running out decides nothing.
    StartMatch(PlainRule());
    results.clear();
    clock->frameTime = 0.5f;
    InFrame([&] { handler->StartTheGame(); });
    handler->StopTheGame();
    Frames(80);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(handler->CurrentState(), GameHandlerState::Stopped);
}

TEST_F(GameHandlerTest, LeavingTheSceneInTheMiddleOfAMoveOrACrowningDoesNotCrash) {
    enum class Moment { Animating, Crowning, HandingOver };
    for (Moment moment : {Moment::Animating, Moment::Crowning, Moment::HandingOver}) {
        SCOPED_TRACE(static_cast<int>(moment));
        StartMatch(PlainRule());
        Arrange({{{2, 6}, "B"}, {{7, 3}, "W"}});
        Handle<FakeUnit> pawn = board->UnitAt({2, 6});
        pawn->deferCrown = true;
        black->completeTurnAtOnce = false;
        InFrame([&] { handler->StartTheGame(); });
        black->pendingTurn();
        MoveTaskPtr task = black->Request(RequestOf(*Find(black, {2, 6}, {{3, 7}})));
        ASSERT_TRUE(task);

        // What the players or the piece would call back after the scene is gone.
        std::function<void()> later = [task] { task->MarkAsComplete(); };
        if (moment != Moment::Animating) {
            task->MarkAsComplete();
            later = pawn->pendingCrown;
        }
        if (moment == Moment::HandingOver) {
            pawn->pendingCrown();
            later = black->pendingTurn;  // Black giving up the turn
        }
        ASSERT_TRUE(later);
        SceneObject::Destroy(matchRoot);
        Frames(1);
        ASSERT_FALSE(handler);
        ASSERT_FALSE(pawn);
        later();  // the scene is gone: nothing to do, nothing touched
        Frames(2);
    }
}

TEST_F(GameHandlerTest, ABoardViewGoneMidMoveLeavesTheHandlerStanding) {
    StartMatch(PlainRule());
    InFrame([&] { handler->StartTheGame(); });
    MoveTaskPtr task = black->Request(RequestOf(*Find(black, {2, 2}, {{3, 3}})));
    ASSERT_TRUE(task);
    SceneObject::Destroy(board->SceneObjectHandle());
    Frames(1);
    ASSERT_FALSE(board);
    Platform::LogCapture capture;
    task->MarkAsComplete();
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(LogOf({"TurnEnd"}).empty());
    EXPECT_FALSE(black->Request(std::make_shared<MoveRequest>()));
}

// --- A whole match ----------------------------------------------------------------------

TEST_F(GameHandlerTest, AWholeRandomMatchKeepsTheViewEqualToTheModelPlayedAlongside) {
    StartMatch(PlainRule());
    BoardData shadow = StartBoard(rule);
    std::mt19937 random(7);
    auto chooser = [&](const std::vector<MoveInfo>& legal) -> std::optional<MoveInfo> {
        if (legal.empty()) return std::nullopt;
        return legal[std::uniform_int_distribution<std::size_t>(0, legal.size() - 1)(random)];
    };
    black->chooser = white->chooser = chooser;
    black->animationFrames = white->animationFrames = 2;

    std::string lastMover;
    int moves = 0;
    for (auto& p : {black, white})
        p->OnPlayerRequestAcceptedToMove().Add([&](Handle<IPlayer> player, MoveRequestPtr request) {
            // Play the same move on the model, crowning as the referee does.
            std::vector<MoveData> steps;
            for (const Move& m : request->Moves)
                steps.push_back(ExtensionFunctions::ToData(m, shadow));
            shadow.ApplyModification(steps);
            BoxData* end = steps.back().EndBox;
            if (end->Coordinate.y == PromotionRow(end->Unit->UnitType, 8))
                end->Unit->Crowned = true;
            lastMover = player->Name();
            ++moves;
        });
    int checked = 0;
    handler->TurnStart().Add([&](Handle<IPlayer>) {
        BoardData view = ExtensionFunctions::ToBoardData(*board);
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 8; ++y) {
                const UnitData* a = view.Item(x, y).Unit;
                const UnitData* b = shadow.Item(x, y).Unit;
                ASSERT_EQ(a != nullptr, b != nullptr) << x << "," << y << " after " << moves;
                if (!a) continue;
                EXPECT_EQ(a->UnitType, b->UnitType);
                EXPECT_EQ(a->Crowned, b->Crowned);
            }
        ++checked;
    });

    InFrame([&] { handler->StartTheGame(); });
    for (int i = 0; i < 4000 && results.empty(); ++i) Frames(1);
    ASSERT_EQ(results.size(), 1u) << "after " << moves << " moves";
    EXPECT_EQ(results[0].GameOverReason, GameOverReason::End);
    EXPECT_EQ(results[0].Winner->Name(), lastMover);
    EXPECT_EQ(checked, moves);  // every turn after the first move was checked
    EXPECT_GT(moves, 10);
}

}  // namespace
}  // namespace MatchTests

// --- Draws and resignation --------------------------------------------------------------

namespace MatchTests {
namespace {

// Each side's king goes back and forth between two squares.
ScriptedPlayer::Chooser Shuttle(std::vector<VecInt> squares, int& moves) {
    return [squares, &moves,
            turn = 0](const std::vector<MoveInfo>& legal) mutable -> std::optional<MoveInfo> {
        const VecInt target = squares[static_cast<std::size_t>(++turn % 2)];
        for (const MoveInfo& info : legal)
            if (info.Moves.back().EndBox->Coordinate() == target) {
                ++moves;
                return info;
            }
        return std::nullopt;
    };
}

::Rule DrawingRule(int repetitions, int quietMoves) {
    ::Rule::Fields fields;
    fields.id = "test-draws";
    fields.isBlackCorners = true;
    fields.boardSize = 8;
    fields.pawnInitialRowCount = 3;
    fields.continuePawnJumpAtBoardEnd = false;
    fields.allowPawnCutLead = true;
    fields.cutOrders = {CutOrder::FreeChoice};
    fields.draw.repetitions = repetitions;
    fields.draw.quietMoves = quietMoves;
    return ::Rule(fields);
}

// A king and a man each, none of them in reach of the other side.
std::vector<Piece> KingsAndMen() {
    return {{{0, 0}, "BK"}, {{0, 6}, "WK"}, {{3, 1}, "B"}, {{4, 6}, "W"}};
}

}  // namespace

TEST_F(GameHandlerTest, AKingShuffleEndsDrawnByTheVariantsRuleWithNoWinner) {
    struct Case {
        const char* name;
        int repetitions;
        int quietMoves;
        int moves;  // accepted moves, both sides together
        GameOverReason reason;
    };
    const Case cases[] = {
        // The start position comes back after every fourth move: the third time after 8.
        {"threefold repetition", 3, 0, 8, GameOverReason::DrawRepetition},
        {"three moves each with only kings", 0, 3, 6, GameOverReason::DrawMoveRule},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        StartMatch(DrawingRule(c.repetitions, c.quietMoves));
        Arrange(KingsAndMen());
        int moves = 0;
        black->chooser = Shuttle({{0, 0}, {1, 1}}, moves);
        white->chooser = Shuttle({{0, 6}, {1, 7}}, moves);
        InFrame([&] { handler->StartTheGame(); });
        Frames(60);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_FALSE(results[0].Winner);
        EXPECT_TRUE(results[0].IsDraw());
        EXPECT_EQ(results[0].GameOverReason, c.reason);
        EXPECT_EQ(moves, c.moves);
        EXPECT_EQ(handler->History().Size(), static_cast<std::size_t>(c.moves) + 1);
        // Written as the rule numbers the squares: (0, 0) is 29 and (1, 1) 25 on 8x8.
        ASSERT_EQ(handler->MoveTexts().size(), static_cast<std::size_t>(c.moves));
        EXPECT_EQ(handler->MoveTexts()[0], "29-25");
        EXPECT_EQ(handler->MoveTexts()[2], "25-29");
        EXPECT_EQ(handler->CurrentState(), GameHandlerState::Over);
    }
}

TEST_F(GameHandlerTest, AManMoveKeepsTheMatchGoingPastTheQuietMoveCount) {
    StartMatch(DrawingRule(0, 3));
    Arrange(KingsAndMen());
    int moves = 0;
    int blackTurns = 0;
    auto kingShuttle = Shuttle({{0, 0}, {1, 1}}, moves);
    // Black's third move is its man's step: the count starts again from there.
    black->chooser = [&](const std::vector<MoveInfo>& legal) -> std::optional<MoveInfo> {
        if (++blackTurns == 3) {
            ++moves;
            return Find(black, {3, 1}, {{2, 2}});
        }
        return kingShuttle(legal);
    };
    white->chooser = Shuttle({{0, 6}, {1, 7}}, moves);
    InFrame([&] { handler->StartTheGame(); });
    Frames(80);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].GameOverReason, GameOverReason::DrawMoveRule);
    EXPECT_EQ(moves, 5 + 6);  // five moves up to the man's, then three by each side
}

TEST_F(GameHandlerTest, AResignationOrAnAgreedDrawEndsTheMatchMidTurnWithTheClockStopped) {
    for (const bool resign : {true, false}) {
        SCOPED_TRACE(resign ? "White resigns" : "a draw is agreed");
        results.clear();
        StartMatch(PlainRule());
        InFrame([&] { handler->StartTheGame(); });
        black->chooser = [](const std::vector<MoveInfo>& legal) { return std::optional(legal[0]); };
        Frames(3);  // Black has moved: White's clock runs
        ASSERT_TRUE(handler->CurrentPlayer() == white);
        ASSERT_TRUE(timer->Running());
        EXPECT_TRUE(resign ? handler->Resign(white) : handler->AgreeDraw());
        ASSERT_EQ(results.size(), 1u);
        if (resign) {
            EXPECT_TRUE(results[0].Winner == black);
            EXPECT_EQ(results[0].GameOverReason, GameOverReason::Resigned);
        } else {
            EXPECT_FALSE(results[0].Winner);
            EXPECT_EQ(results[0].GameOverReason, GameOverReason::DrawAgreed);
        }
        EXPECT_FALSE(timer->Running());
        // Once over, neither ends it again, and the time-out never comes.
        EXPECT_FALSE(handler->Resign(black));
        EXPECT_FALSE(handler->AgreeDraw());
        clock->frameTime = 1;
        Frames(40);
        clock->frameTime = 0.05f;
        EXPECT_EQ(results.size(), 1u);
    }
}

}  // namespace MatchTests
