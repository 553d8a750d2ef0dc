// The common player: initialisation, turns through the turn adapter, the turn-time
// display, and the turn adapters' delays on the frame clock.
#include "match/delay_turn_adapter.h"
#include "match/network_player.h"
#include "platform/services/random.h"
#include "players_fixture.h"

namespace PlayersTests {
namespace {

class BasePlayerTest : public PlayersTest {
protected:
    void SetUp() override {
        PlayersTest::SetUp();
        SelectRule("international");
        matchRoot = SceneObject::Create("match");
        trays = SceneObject::Create("board", matchRoot)->AddComponent<TrayBoard>(10);
        board = trays;
        trays->Build();
    }
    BasePlayer::InitParams Params(std::shared_ptr<ITurnAdapter> adapter = LocalAdapter()) {
        BasePlayer::InitParams params;
        params.UnitType = ::UnitType::White;
        params.CheckerBoard = board;
        params.TurnAdapter = std::move(adapter);
        params.Name = "Ada";
        params.AvatarUrl = "local/3";
        return params;
    }
    Handle<ProbePlayer> NewProbe() {
        return SceneObject::Create("probe", matchRoot)->AddComponent<ProbePlayer>();
    }
};

TEST_F(BasePlayerTest, InitWithoutTurnAdapterOrBoardFailsAndCopiesNothing) {
    for (bool withAdapter : {false, true}) {
        auto probe = NewProbe();
        auto params = Params(withAdapter ? LocalAdapter() : nullptr);
        if (withAdapter) params.CheckerBoard = {};
        try {
            probe->Init(params);
            ADD_FAILURE() << "Init should have failed";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Compensatory Objects are missing!.");
        }
        EXPECT_FALSE(probe->Initialized());
        EXPECT_EQ(probe->Name(), "");
        EXPECT_EQ(probe->TurnAdapter(), nullptr);
        EXPECT_EQ(probe->MoveCalculator(), nullptr);
        EXPECT_EQ(probe->inits, 0);
    }
}

TEST_F(BasePlayerTest, InitCopiesTheParametersOnceAndBuildsAGeneratorForTheSelectedVariant) {
    auto probe = NewProbe();
    auto firstAdapter = LocalAdapter();
    probe->Init(Params(firstAdapter));
    auto second = Params();
    second.UnitType = ::UnitType::Black;
    second.Name = "Bob";
    SelectRule("american");
    probe->Init(second);

    EXPECT_TRUE(probe->Initialized());
    EXPECT_EQ(probe->inits, 1);
    EXPECT_EQ(probe->Name(), "Ada");
    EXPECT_EQ(probe->AvatarUrl(), "local/3");
    EXPECT_EQ(probe->Type(), ::UnitType::White);
    EXPECT_EQ(probe->TurnAdapter(), firstAdapter);
    EXPECT_TRUE(probe->CheckBoard() == board);
    ASSERT_NE(probe->MoveCalculator(), nullptr);
    EXPECT_EQ(probe->MoveCalculator()->Rule().Id(), "international");
    EXPECT_EQ(probe->Kills(), 0);
}

TEST_F(BasePlayerTest, TheTimerDisplayTakesThePlayersSideAndShowsOnlyOnItsTurn) {
    auto probe = NewProbe();
    probe->Init(Params());
    auto bar = SceneObject::Create("bar", matchRoot)->AddComponent<FakeProgressBar>();
    probe->SetTimerUI(bar);
    EXPECT_EQ(bar->type, ::UnitType::White);

    InFrame([&] { probe->SetTurn(true, nullptr); });
    EXPECT_TRUE(bar->active) << "shown at once, before the adapter's delay";
    EXPECT_TRUE(probe->IsMyTurn());
    InFrame([&] { probe->SetTurn(false, nullptr); });
    EXPECT_FALSE(bar->active) << "hidden at once";
    EXPECT_FALSE(probe->IsMyTurn());
}

// Start and end pass through the adapter: 0.1 s in the local modes, which on a 1/64 s
// clock is the 7th frame after the call (the first one later than the target).
TEST_F(BasePlayerTest, TurnReactionsAndCompletionsWaitForTheAdaptersDelay) {
    auto probe = NewProbe();
    probe->Init(Params());
    for (bool isMine : {true, false}) {
        probe->reactions.clear();
        int completed = 0;
        InFrame([&] { probe->SetTurn(isMine, [&] { ++completed; }); });
        Frames(6);
        EXPECT_TRUE(probe->reactions.empty()) << "6 frames on";
        EXPECT_EQ(completed, 0);
        Frames(1);
        EXPECT_EQ(probe->reactions, std::vector<std::string>{isMine ? "TurnStarted" : "TurnEnded"});
        EXPECT_EQ(completed, 1);
        Frames(20);
        EXPECT_EQ(completed, 1) << "exactly once";
    }
}

TEST_F(BasePlayerTest, APlayerGoneDuringTheAdaptersDelayNeitherReactsNorCompletes) {
    auto probe = NewProbe();
    probe->Init(Params());
    int completed = 0;
    InFrame([&] { probe->SetTurn(true, [&] { ++completed; }); });
    SceneObject::Destroy(probe->SceneObjectHandle());
    Frames(20);
    EXPECT_EQ(completed, 0);
}

TEST_F(BasePlayerTest, SetTurnBeforeInitIsRefused) {
    auto probe = NewProbe();
    EXPECT_THROW(probe->SetTurn(true, nullptr), InvalidOperationError);
}

TEST_F(BasePlayerTest, RequestForMoveWithoutGameHandlerGivesNothing) {
    auto probe = NewProbe();
    probe->Init(Params());
    int accepted = 0;
    probe->OnPlayerRequestAcceptedToMove().Add(
        [&](Handle<IPlayer>, MoveRequestPtr) { ++accepted; });
    EXPECT_EQ(probe->RequestForMove(std::make_shared<MoveRequest>()), nullptr);
    EXPECT_EQ(accepted, 0);
}

TEST_F(BasePlayerTest, TheNetworkPlayerPlaysNoMoveFromOutside) {
    auto player = SceneObject::Create("net", matchRoot)->AddComponent<NetWorkPlayer>();
    player->Init(Params());
    EXPECT_THROW(player->RequestToMove(std::make_shared<MoveRequest>()), NotImplementedError);
}

// Both delay adapters, at the local modes' 0.1 s: the call comes back in the 7th frame,
// through a LateCall of the scene, and exactly once.
TEST_F(BasePlayerTest, BothDelayAdaptersCallBackAfterTheirDelays) {
    struct Case {
        std::string name;
        std::shared_ptr<ITurnAdapter> adapter;
    };
    const std::vector<Case> cases{
        {"SimpleDelayTurnAdapter", std::make_shared<SimpleDelayTurnAdapter>(
                                       DelayLimits{0.1f, 0.1f}, DelayLimits{0.3f, 0.3f})},
        {"DelayTurnAdapter",
         std::make_shared<DelayTurnAdapter>(DelayLimits{0.1f, 0.1f}, DelayLimits{0.3f, 0.3f})}};
    for (const Case& c : cases) {
        for (bool start : {true, false}) {
            int calls = 0;
            InFrame([&] {
                if (start)
                    c.adapter->StartTurn({}, [&] { ++calls; });
                else
                    c.adapter->EndTurn({}, [&] { ++calls; });
            });
            EXPECT_TRUE(SceneObject::Find("LateCall")) << c.name;
            const int frames = RunUntil([&] { return calls > 0; });
            // Frames after the calling frame: 0.1 s -> the 7th, 0.3 s -> the 20th.
            EXPECT_EQ(frames, start ? 7 : 20) << c.name << (start ? " start" : " end");
            Frames(30);
            EXPECT_EQ(calls, 1) << c.name;
            EXPECT_FALSE(SceneObject::Find("LateCall")) << "the LateCall is gone";
        }
    }
    auto simple = std::static_pointer_cast<SimpleDelayTurnAdapter>(cases[0].adapter);
    EXPECT_EQ(simple->StartDelayLimits(), (DelayLimits{0.1f, 0.1f}));
    EXPECT_EQ(simple->EndDelayLimits(), (DelayLimits{0.3f, 0.3f}));
}

TEST_F(BasePlayerTest, ADelayIsDrawnFromItsLimitsBothIncluded) {
    Platform::SeedRandom(7);
    SimpleDelayTurnAdapter adapter({0.2f, 0.5f}, {0.2f, 0.5f});
    std::vector<int> seen;
    for (int i = 0; i < 30; ++i) {
        int calls = 0;
        InFrame([&] { adapter.StartTurn({}, [&] { ++calls; }); });
        seen.push_back(RunUntil([&] { return calls > 0; }));
    }
    for (int frames : seen) {
        EXPECT_GE(frames * DT, 0.2f);
        EXPECT_LE(frames * DT, 0.5f + DT);
    }
    EXPECT_NE(*std::min_element(seen.begin(), seen.end()),
              *std::max_element(seen.begin(), seen.end()))
        << "delays vary within the limits";
}

}  // namespace
}  // namespace PlayersTests
