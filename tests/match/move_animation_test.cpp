// The move animation, frame by frame: the moving piece travels each step at 5 units a
// second with a lift of up to 0.5, pauses 0.2 s between steps, the captured pieces leave
// 0.2 s apart at three times the speed with three times the lift, and the move completes
// 0.3 s after the last one has landed. Played through the remote opponent's player, so
// the game handler applies the move when the animation completes.
#include <optional>

#include "players_fixture.h"

namespace PlayersTests {
namespace {

constexpr float TOLERANCE = 1e-3f;

Vec3 Lifted(Vec3 from, Vec3 to, double f, double liftFactor) {
    Vec3 p = from + (to - from) * float(f);
    p.z -= float(liftFactor * (0.5 - std::abs(0.5 - f)));
    return p;
}

void ExpectNear(Vec3 actual, Vec3 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, TOLERANCE) << what;
    EXPECT_NEAR(actual.y, expected.y, TOLERANCE) << what;
    EXPECT_NEAR(actual.z, expected.z, TOLERANCE) << what;
}

class MoveAnimationTest : public PlayersTest {
protected:
    // Black is the remote opponent's player (moves come from the test), White never moves.
    void BuildRemoteMatch() {
        BuildPlayersMatch("american", [this](::UnitType type) -> Handle<BasePlayer> {
            if (type == ::UnitType::Black) return MakePlayer<GamePlayer>(type, "Black");
            return MakePlayer<ProbePlayer>(type, "White");
        });
        bar = SceneObject::Create("bar", matchRoot)->AddComponent<FakeProgressBar>();
        blackPlayer->SetTimerUI(bar);
    }

    // Sends the alternative through RequestToMove in a frame (frame 0), then records the
    // given pieces' positions after every frame until the game handler has applied the
    // move (the moving piece stands on its last square). Returns the frame of application.
    int PlayAndRecord(const MoveInfo& info, const std::vector<Handle<IUnit>>& watched) {
        const Handle<IBox> last = info.Moves.back().EndBox;
        bool accepted = false;
        InFrame([&] { accepted = blackPlayer->RequestToMove(RequestOf(info)); });
        EXPECT_TRUE(accepted);
        for (int frame = 0; frame < 1000; ++frame) {
            if (frame > 0) runtime->Step();
            std::vector<Vec3> positions;
            for (const auto& unit : watched) positions.push_back(unit->SceneTransform().Position());
            samples.push_back(positions);
            if (info.Unit->Box() == last) return frame;
        }
        ADD_FAILURE() << "the move was never applied";
        return -1;
    }

    Handle<FakeProgressBar> bar;
    std::vector<std::vector<Vec3>> samples;  // [frame][watched piece]
};

TEST_F(MoveAnimationTest,
       AOneStepMoveTravelsFiveUnitsASecondWithALiftAndCompletes03SecondsAfterArriving) {
    BuildRemoteMatch();
    StartAndWaitForBlack();
    const MoveInfo info = Alternative(::UnitType::Black, {2, 2}, {{3, 3}});
    const Vec3 from = SquarePosition({2, 2}), to = SquarePosition({3, 3});
    const double d = Distance(from, to);
    ASSERT_NEAR(d, std::sqrt(2.0), 1e-6);  // one-unit squares

    const int applied = PlayAndRecord(info, {info.Unit});

    const int travel = TweenFrames(d, 5);
    EXPECT_NEAR(travel * DT, d / 5, DT) << "travel time is the distance over 5 units a second";
    // The tween reports its end in the frame after its last value; then 0.3 s pass.
    EXPECT_EQ(applied, travel + PauseFrames(0.3));
    double highest = 0;
    for (int frame = 0; frame < applied; ++frame) {
        const double f = std::min(1.0, (frame + 1) * 5 / d * DT);
        ExpectNear(samples[frame][0], Lifted(from, to, f, 1), "frame " + std::to_string(frame));
        highest = std::max(highest, double(-samples[frame][0].z));
    }
    EXPECT_GT(highest, 0.45) << "the piece is lifted toward the viewer in mid-step";
    ExpectNear(samples[travel - 1][0], to, "arrived");
    EXPECT_EQ(Position().find("2,2="), std::string::npos);
    EXPECT_NE(Position().find("3,3=B"), std::string::npos);
}

TEST_F(MoveAnimationTest,
       AThreeStepCaptureCompletesAfterEveryCapturedPieceHasLandedInItsOwnTraySlot) {
    BuildRemoteMatch();
    ArrangeOnScreen({{{1, 1}, "B"}, {{2, 2}, "W"}, {{2, 4}, "W"}, {{2, 6}, "W"}, {{7, 5}, "W"}});
    StartAndWaitForBlack();
    const MoveInfo info = Alternative(::UnitType::Black, {1, 1}, {{3, 3}, {1, 5}, {3, 7}});
    std::vector<Handle<IUnit>> watched{info.Unit};
    std::vector<Vec3> squares{SquarePosition({1, 1}), SquarePosition({3, 3}),
                              SquarePosition({1, 5}), SquarePosition({3, 7})};
    std::vector<Vec3> capturedFrom;
    for (const Move& m : info.Moves) {
        watched.push_back(m.DestroyableUnit);
        capturedFrom.push_back(m.DestroyableUnit->Box()->SceneTransform().Position());
    }

    const int applied = PlayAndRecord(info, watched);

    // The steps: each takes its tween's frames, with 0.2 s after the first two only.
    const int pause = PauseFrames(0.2);
    std::vector<int> stepStart{0};
    for (int i = 0; i < 3; ++i) {
        const double d = Distance(squares[i], squares[i + 1]);
        const int travel = TweenFrames(d, 5);
        for (int k = 0; k < travel; ++k) {
            const int frame = stepStart[i] + k;
            const double f = std::min(1.0, (k + 1) * 5 / d * DT);
            ExpectNear(samples[frame][0], Lifted(squares[i], squares[i + 1], f, 1),
                       "step " + std::to_string(i) + " frame " + std::to_string(frame));
        }
        const int end = stepStart[i] + travel;
        stepStart.push_back(i < 2 ? end + pause : end);
        // Resting on the landing square during the pause.
        for (int frame = end - 1; frame < stepStart.back(); ++frame)
            ExpectNear(samples[frame][0], squares[i + 1], "rest after step " + std::to_string(i));
    }
    const int lastStepEnd = stepStart.back();

    // The flights: 0.2 s apart, starting 0.2 s after the last step. Each is handed the first
    // free slot, slot 0, since none has landed when the third one starts; each flight's
    // length in frames follows from that distance at 15 units a second.
    const Vec3 slot0 = trays->whiteSlots[0]->transform().Position();
    std::vector<int> start, land;
    for (int k = 0; k < 3; ++k) {
        start.push_back(lastStepEnd + pause * (k + 1));
        land.push_back(start[k] + TweenFrames(Distance(capturedFrom[k], slot0), 15));
    }
    ASSERT_LT(start[2], land[0]) << "the scenario needs all three pieces in flight together";
    for (int k = 0; k < 3; ++k) {
        const std::string piece = "captured " + std::to_string(k);
        for (int frame = 0; frame < start[k]; ++frame)
            ExpectNear(samples[frame][k + 1], capturedFrom[k], piece + " waits on its square");
        const double f0 = std::min(1.0, 15.0 / Distance(capturedFrom[k], slot0) * DT);
        // Until a slot fills, every flight heads for slot 0 with three times the lift.
        ExpectNear(samples[start[k]][k + 1], Lifted(capturedFrom[k], slot0, f0, 3),
                   piece + " takes off");
        EXPECT_LT(samples[land[k] - 2][k + 1].z, 0) << piece << " is still in the air";
        const Vec3 slot = trays->whiteSlots[k]->transform().Position();
        ExpectNear(samples[land[k]][k + 1], slot, piece + " lands in slot " + std::to_string(k));
    }
    for (int k = 0; k < 3; ++k) EXPECT_LT(samples[start[2]][k + 1].z, 0) << "all in flight at once";

    EXPECT_EQ(applied, *std::max_element(land.begin(), land.end()) + PauseFrames(0.3));
    ASSERT_EQ(trays->parked.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(trays->parked[k].first == watched[k + 1]);
        EXPECT_TRUE(trays->parked[k].second == trays->whiteSlots[k]) << "one piece per slot";
    }
    EXPECT_EQ(blackPlayer->Kills(), 3);
    EXPECT_EQ(bar->kills, (std::vector<std::int32_t>{1, 2, 3}));
    // Applied by the game handler only now: captured pieces off their squares, crowned.
    EXPECT_EQ(Position(), "3,7=BK 7,5=W ");
}

TEST_F(MoveAnimationTest, DuringTheAnimationEveryPieceStillRefersToItsOldSquare) {
    BuildRemoteMatch();
    ArrangeOnScreen({{{1, 1}, "B"}, {{2, 2}, "W"}, {{7, 5}, "W"}});
    StartAndWaitForBlack();
    const MoveInfo info = Alternative(::UnitType::Black, {1, 1}, {{3, 3}});
    const std::string before = Position();
    InFrame([&] { ASSERT_TRUE(blackPlayer->RequestToMove(RequestOf(info))); });
    const int frames = RunUntil([&] { return Position() != before; });
    // One step, one flight, the pauses: well over half a second of unchanged position.
    EXPECT_GT(frames * DT, 0.6f);
    EXPECT_EQ(Position(), "3,3=B 7,5=W ");
}

TEST_F(MoveAnimationTest, LeavingTheMatchInTheMiddleOfACaptureStopsTheAnimationSafely) {
    BuildRemoteMatch();
    ArrangeOnScreen({{{1, 1}, "B"}, {{2, 2}, "W"}, {{2, 4}, "W"}, {{7, 5}, "W"}});
    StartAndWaitForBlack();
    const MoveInfo info = Alternative(::UnitType::Black, {1, 1}, {{3, 3}, {1, 5}});
    InFrame([&] { ASSERT_TRUE(blackPlayer->RequestToMove(RequestOf(info))); });
    // Into the flights, then the whole match goes (as when its scene is left).
    RunUntil([&] { return info.Moves[0].DestroyableUnit->SceneTransform().Position().z < 0; });
    SceneObject::Destroy(matchRoot);
    Frames(200);
    EXPECT_FALSE(handler);
}

TEST_F(MoveAnimationTest, ARefusedRequestFiresNothingAndAnimatesNothing) {
    BuildRemoteMatch();
    StartAndWaitForBlack();
    int accepted = 0;
    blackPlayer->OnPlayerRequestAcceptedToMove().Add(
        [&](Handle<IPlayer>, MoveRequestPtr) { ++accepted; });
    // A White piece's move, asked for by Black.
    const MoveInfo theirs = Alternative(::UnitType::White, {1, 5}, {{0, 4}});
    const Vec3 before = theirs.Unit->SceneTransform().Position();
    bool result = true;
    InFrame([&] { result = blackPlayer->RequestToMove(RequestOf(theirs)); });
    Frames(100);
    EXPECT_FALSE(result);
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(theirs.Unit->SceneTransform().Position(), before);
    EXPECT_TRUE(handler->CurrentPlayer() == blackPlayer) << "the turn stays with Black";
}

TEST_F(MoveAnimationTest, AnAcceptedRequestIsAnnouncedOnceBeforeThePieceMoves) {
    BuildRemoteMatch();
    StartAndWaitForBlack();
    const MoveInfo info = Alternative(::UnitType::Black, {2, 2}, {{1, 3}});
    const Vec3 start = info.Unit->SceneTransform().Position();
    std::vector<MoveRequestPtr> announced;
    std::optional<Vec3> positionWhenAnnounced;
    blackPlayer->OnPlayerRequestAcceptedToMove().Add([&](Handle<IPlayer> who, MoveRequestPtr r) {
        EXPECT_TRUE(who == blackPlayer);
        announced.push_back(r);
        positionWhenAnnounced = info.Unit->SceneTransform().Position();
    });
    const MoveRequestPtr request = RequestOf(info);
    InFrame([&] { ASSERT_TRUE(blackPlayer->RequestToMove(request)); });
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0], request);
    EXPECT_EQ(*positionWhenAnnounced, start);
    EXPECT_NE(info.Unit->SceneTransform().Position(), start) << "then the animation runs";
}

}  // namespace
}  // namespace PlayersTests
