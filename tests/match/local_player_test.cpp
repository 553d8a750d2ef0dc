// The local player: taps on its pieces select them and light up their alternatives, a tap
// on a final square requests that alternative, and taps out of turn do nothing. Taps are
// the pieces' and squares' Clicked events, as the board view fires them.
#include <algorithm>

#include "players_fixture.h"

namespace PlayersTests {
namespace {

class LocalPlayerTest : public PlayersTest {
protected:
    // A game against a friend: both sides are local players with the local modes' adapters.
    void BuildFriendMatch(const std::string& ruleId) {
        BuildPlayersMatch(ruleId, [this](::UnitType type) -> Handle<BasePlayer> {
            return MakePlayer<Game::Player>(type, type == ::UnitType::Black ? "Black" : "White");
        });
        black_ = Engine::HandleCast<Game::Player>(blackPlayer);
        white_ = Engine::HandleCast<Game::Player>(whitePlayer);
        blackPlayer->OnPlayerRequestAcceptedToMove().Add(
            [this](Handle<IPlayer>, MoveRequestPtr r) { requests.push_back(r); });
        whitePlayer->OnPlayerRequestAcceptedToMove().Add(
            [this](Handle<IPlayer>, MoveRequestPtr r) { requests.push_back(r); });
    }

    void TapPiece(VecInt c) {
        Handle<IUnit> unit = UnitOn(c);
        ASSERT_TRUE(unit) << "no piece on " << c.x << "," << c.y;
        InFrame([&] { unit->Clicked().Invoke(unit); });
    }
    void TapSquare(VecInt c) {
        Handle<IBox> box = board->BoxAt(c);
        InFrame([&] { box->Clicked().Invoke(box); });
    }

    // The squares lit on the board, in storage order.
    std::vector<VecInt> Lit() const {
        std::vector<VecInt> lit;
        for (const auto& box : board->BoxesEnumerable())
            if (box->Highlighted()) lit.push_back(box->Coordinate());
        return lit;
    }
    static std::vector<VecInt> Sorted(std::vector<VecInt> c) {
        std::sort(c.begin(), c.end(),
                  [](VecInt a, VecInt b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
        return c;
    }
    std::vector<VecInt> Targets(const Handle<Game::Player>& player) const {
        std::vector<VecInt> targets;
        for (const auto& box : player->TargetedBoxes()) targets.push_back(box->Coordinate());
        return Sorted(targets);
    }
    // Squares that would answer a tap (someone listens to them).
    std::vector<VecInt> Listened() const {
        std::vector<VecInt> listened;
        for (const auto& box : board->BoxesEnumerable())
            if (box->Clicked().HasListeners()) listened.push_back(box->Coordinate());
        return listened;
    }
    int MoveInfoCountLines(const Platform::LogCapture& capture) const {
        int n = 0;
        for (const auto& line : capture.Lines())
            if (line.find("Move Info Count:") != std::string::npos) ++n;
        return n;
    }
    static std::vector<VecInt> Ends(const MoveRequestPtr& r) {
        std::vector<VecInt> ends;
        for (const Move& m : r->Moves) ends.push_back(m.EndBox->Coordinate());
        return ends;
    }

    Handle<Game::Player> black_, white_;
    std::vector<MoveRequestPtr> requests;
};

TEST_F(LocalPlayerTest, SelectingAPawnWithTwoQuietMovesLightsItsSquareAndBothTargetsWithOneSound) {
    BuildFriendMatch("american");
    StartAndWaitForBlack();
    Platform::LogCapture capture;
    TapPiece({2, 2});

    EXPECT_TRUE(black_->SelectedUnit() == UnitOn({2, 2}));
    EXPECT_EQ(Lit(), (std::vector<VecInt>{{1, 3}, {2, 2}, {3, 3}}));
    EXPECT_EQ(Targets(black_), (std::vector<VecInt>{{1, 3}, {3, 3}}));
    EXPECT_EQ(Listened(), (std::vector<VecInt>{{1, 3}, {3, 3}}))
        << "only final squares answer taps";
    EXPECT_EQ(SelectionSounds(), 1);
    EXPECT_TRUE(capture.Contains("Move Info Count:2"));
}

TEST_F(LocalPlayerTest, TappingTheSelectedPieceAgainChangesNothingAndPlaysNoSound) {
    BuildFriendMatch("american");
    StartAndWaitForBlack();
    TapPiece({2, 2});
    const auto lit = Lit();
    Platform::LogCapture capture;
    TapPiece({2, 2});
    EXPECT_EQ(Lit(), lit);
    EXPECT_EQ(Targets(black_), (std::vector<VecInt>{{1, 3}, {3, 3}}));
    EXPECT_EQ(SelectionSounds(), 1);
    EXPECT_EQ(MoveInfoCountLines(capture), 0) << "the selection is not rebuilt";
}

TEST_F(LocalPlayerTest, SelectingAnotherPieceReplacesTheHighlightsAndTargets) {
    BuildFriendMatch("american");
    StartAndWaitForBlack();
    TapPiece({2, 2});
    TapPiece({6, 2});
    EXPECT_TRUE(black_->SelectedUnit() == UnitOn({6, 2}));
    EXPECT_EQ(Lit(), (std::vector<VecInt>{{5, 3}, {6, 2}, {7, 3}}));
    EXPECT_EQ(Listened(), (std::vector<VecInt>{{5, 3}, {7, 3}}));
    EXPECT_EQ(SelectionSounds(), 2);
    // The first piece's target no longer answers.
    TapSquare({1, 3});
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(black_->SelectedUnit() == UnitOn({6, 2}));
}

TEST_F(LocalPlayerTest, APieceThatMayNotMoveShowsNothingAndPlaysNoSound) {
    BuildFriendMatch("american");
    // Black must capture with (1,1); (5,1) has a quiet step but may not take it.
    ArrangeOnScreen({{{1, 1}, "B"}, {{5, 1}, "B"}, {{2, 2}, "W"}, {{7, 7}, "W"}});
    StartAndWaitForBlack();
    TapPiece({1, 1});
    ASSERT_EQ(SelectionSounds(), 1);
    Platform::LogCapture capture;
    TapPiece({5, 1});
    EXPECT_TRUE(black_->SelectedUnit() == UnitOn({5, 1}));
    EXPECT_TRUE(Lit().empty()) << "the old highlights went, no new ones came";
    EXPECT_TRUE(black_->TargetedBoxes().empty());
    EXPECT_EQ(SelectionSounds(), 1);
    EXPECT_TRUE(capture.Contains("Move Info Count:0"));
}

TEST_F(LocalPlayerTest, ACaptureMarksItsPathFainterThanItsTargetAndAWrongTapHintsAndShakes) {
    BuildFriendMatch("american");
    // Black must capture with (1,1) over (2,2) to (3,3); (5,5) may not move. White's only
    // reply, (7,7)-(6,6), then gives Black a capture again.
    ArrangeOnScreen({{{1, 1}, "B"}, {{5, 5}, "B"}, {{2, 2}, "W"}, {{7, 7}, "W"}});
    StartAndWaitForBlack();
    std::vector<std::string> hints;
    black_->Hint.Add([&](const std::string& text) { hints.push_back(text); });

    TapPiece({1, 1});
    auto style = [&](VecInt c) { return board->BoxAt(c)->GetHighlightStyle(); };
    EXPECT_EQ(Lit(), (std::vector<VecInt>{{1, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(style({1, 1}), HighlightStyle::Origin);
    EXPECT_EQ(style({2, 2}), HighlightStyle::Path) << "the captured piece's square is passed";
    EXPECT_EQ(style({3, 3}), HighlightStyle::Target);
    EXPECT_TRUE(hints.empty());

    // Not silent: a piece that may not move, an empty square, the opponent's piece.
    const Vec3 at = UnitOn({1, 1})->SceneTransform().localPosition;
    const Vec3 still = UnitOn({5, 5})->SceneTransform().localPosition;
    TapPiece({5, 5});
    TapSquare({6, 6});
    TapSquare({2, 2});
    EXPECT_EQ(hints, (std::vector<std::string>(3, Game::Player::MUST_CAPTURE_HINT)));
    for (int i = 0; i < 3; ++i) runtime->Step();
    EXPECT_NE(UnitOn({1, 1})->SceneTransform().localPosition.x, at.x) << "the piece shakes";
    EXPECT_EQ(UnitOn({5, 5})->SceneTransform().localPosition, still)
        << "only the piece that must move shakes";
    for (int i = 0; i < PauseFrames(Game::Player::SHAKE_SECONDS) + 1; ++i) runtime->Step();
    EXPECT_EQ(UnitOn({1, 1})->SceneTransform().localPosition, at) << "and comes back exactly";

    // The capture itself: no hint.
    TapPiece({1, 1});
    TapSquare({3, 3});
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(hints.size(), 3u);

    // A later turn hints again, though the player has moved before.
    RunUntil([this] { return handler->CurrentPlayer() == whitePlayer && timer->Running(); });
    TapPiece({7, 7});
    TapSquare({6, 6});
    ASSERT_EQ(requests.size(), 2u);
    RunUntil([this] { return handler->CurrentPlayer() == blackPlayer && timer->Running(); });
    TapSquare({0, 6});
    EXPECT_EQ(hints.size(), 4u);
}

TEST_F(LocalPlayerTest, ATapOnATargetRequestsExactlyThatAlternativeAndTheHandlerMovesThePiece) {
    BuildFriendMatch("american");
    StartAndWaitForBlack();
    const MoveInfo expected = Alternative(::UnitType::Black, {2, 2}, {{3, 3}});
    const std::string before = Position();
    TapPiece({2, 2});
    TapSquare({3, 3});

    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0]->Unit == expected.Unit);
    EXPECT_EQ(requests[0]->Moves, expected.Moves);
    EXPECT_TRUE(black_->MovedInThisTurn());
    EXPECT_FALSE(black_->SelectedUnit());
    EXPECT_TRUE(Lit().empty());
    EXPECT_TRUE(Listened().empty());
    EXPECT_EQ(Position(), before) << "the player never changes the position itself";

    RunUntil([&] { return handler->CurrentPlayer() == whitePlayer && timer->Running(); });
    EXPECT_NE(Position().find("3,3=B"), std::string::npos);
    EXPECT_EQ(Position().find("2,2=B"), std::string::npos);
    EXPECT_EQ(requests.size(), 1u);
}

TEST_F(LocalPlayerTest, TwoAlternativesEndingOnOneSquareGiveTheLongerOneFirstInListOrder) {
    BuildFriendMatch("american");
    // The king on (4,2) can take (5,3) alone, or go round (3,3) (1,3) (1,1) (3,1) in either
    // direction and take (5,3) last: three alternatives ending on (6,4), of 1, 5 and 5 steps.
    ArrangeOnScreen({{{4, 2}, "BK"},
                     {{2, 2}, "W"},
                     {{3, 1}, "W"},
                     {{1, 3}, "W"},
                     {{5, 3}, "W"},
                     {{3, 3}, "W"},
                     {{1, 1}, "W"}});
    StartAndWaitForBlack();
    std::vector<MoveInfo> ending;
    for (const MoveInfo& info : Legal(::UnitType::Black))
        if (info.Moves.back().EndBox->Coordinate() == VecInt{6, 4}) ending.push_back(info);
    ASSERT_GE(ending.size(), 2u);
    ASSERT_EQ(ending[0].Moves.size(), 1u) << "the short one comes first in the list";
    std::size_t longest = 0;
    for (const auto& info : ending) longest = std::max(longest, info.Moves.size());
    const auto firstLongest = std::find_if(
        ending.begin(), ending.end(), [&](const MoveInfo& i) { return i.Moves.size() == longest; });

    TapPiece({4, 2});
    TapSquare({6, 4});
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]->Moves, firstLongest->Moves);
}

TEST_F(LocalPlayerTest, AFlyingKingsCaptureLightsTheWholePathAndEveryLandingSquare) {
    BuildFriendMatch("international");
    ArrangeOnScreen({{{0, 0}, "BK"}, {{3, 3}, "W"}, {{9, 1}, "W"}});
    StartAndWaitForBlack();
    TapPiece({0, 0});
    std::vector<VecInt> diagonal;
    for (int k = 0; k < 10; ++k) diagonal.push_back({k, k});
    EXPECT_EQ(Sorted(Lit()), diagonal)
        << "start, the squares passed, the captured piece's, the landings";
    EXPECT_EQ(Targets(black_),
              (std::vector<VecInt>{{4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}}));
    TapSquare({7, 7});
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Ends(requests[0]), (std::vector<VecInt>{{7, 7}}));
    EXPECT_TRUE(requests[0]->Moves[0].DestroyableUnit == UnitOn({3, 3}));
}

TEST_F(LocalPlayerTest, TapsOutOfTurnDoNothing) {
    BuildFriendMatch("american");
    InFrame([&] { handler->StartTheGame(); });
    // Before Black's adapter lets its turn begin, nobody listens.
    TapPiece({2, 2});
    EXPECT_FALSE(black_->SelectedUnit());
    RunUntil([&] { return handler->CurrentPlayer() == blackPlayer && timer->Running(); });

    // White's pieces during Black's turn.
    TapPiece({1, 5});
    EXPECT_FALSE(white_->SelectedUnit());
    EXPECT_TRUE(Lit().empty());

    // Black's own pieces once its move is accepted, while it is animated and during
    // White's turn.
    TapPiece({2, 2});
    TapSquare({3, 3});
    ASSERT_EQ(requests.size(), 1u);
    TapPiece({0, 2});
    EXPECT_FALSE(black_->SelectedUnit());
    RunUntil([&] { return handler->CurrentPlayer() == whitePlayer && timer->Running(); });
    TapPiece({0, 2});
    EXPECT_FALSE(black_->SelectedUnit());
    EXPECT_TRUE(Lit().empty());
    EXPECT_EQ(SelectionSounds(), 1);

    // White's turn now: its taps work.
    TapPiece({1, 5});
    EXPECT_TRUE(white_->SelectedUnit() == UnitOn({1, 5}));
    EXPECT_FALSE(Lit().empty());
}

TEST_F(LocalPlayerTest, ARefusedRequestLeavesTheSelectionAsItWas) {
    BuildFriendMatch("american");
    StartAndWaitForBlack();
    TapPiece({2, 2});
    const auto lit = Lit();
    handler->StopTheGame();  // the handler now refuses every request
    const std::string before = Position();
    TapSquare({3, 3});
    Frames(60);
    EXPECT_TRUE(requests.empty());
    EXPECT_FALSE(black_->MovedInThisTurn());
    EXPECT_TRUE(black_->SelectedUnit() == UnitOn({2, 2}));
    EXPECT_EQ(Lit(), lit);
    EXPECT_EQ(Listened(), (std::vector<VecInt>{{1, 3}, {3, 3}}));
    EXPECT_EQ(Position(), before);
}

TEST_F(LocalPlayerTest, AfterTheMatchIsOverTapsSelectNothing) {
    BuildFriendMatch("american");
    StartAndWaitForBlack();
    // Black runs out of time: the match ends during its turn, with its pieces listened to.
    RunUntil([&] { return handler->CurrentState() == GameHandlerState::Over; }, 64 * 31);
    TapPiece({2, 2});
    EXPECT_FALSE(black_->SelectedUnit());
    EXPECT_TRUE(Lit().empty());
}

TEST_F(LocalPlayerTest, TheTimerDisplayShowsTheSecondsLeftOfTheRunningTurn) {
    BuildFriendMatch("american");
    auto blackBar = SceneObject::Create("black bar", matchRoot)->AddComponent<FakeProgressBar>();
    auto whiteBar = SceneObject::Create("white bar", matchRoot)->AddComponent<FakeProgressBar>();
    blackPlayer->SetTimerUI(blackBar);
    whitePlayer->SetTimerUI(whiteBar);
    StartAndWaitForBlack();
    Frames(64 * 3);
    EXPECT_TRUE(blackBar->active);
    EXPECT_FALSE(whiteBar->active);
    EXPECT_NEAR(blackBar->value, timer->TimeLeft(), DT);
    EXPECT_NEAR(blackBar->value, 27.0f, 2 * DT);
    EXPECT_EQ(whiteBar->value, -100) << "an inactive display is left alone";
}

}  // namespace
}  // namespace PlayersTests
