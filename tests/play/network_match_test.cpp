// The network synchroniser on the device under test, against the scripted peer.
#include "online_fixture.h"
#include "screens/alert_dialog.h"
#include "screens/shared_ui_manager.h"

namespace OnlineTests {
namespace {

using NLM = NetworkLevelManager;

class NetworkMatchTest : public OnlineTest {};

TEST_F(NetworkMatchTest, TheMatchStartsOnlyWhenTheMasterHasBothStartRequests) {
    MeetInRoom(true);
    StartOnlineMatch(::UnitType::Black);
    Seconds(3);  // no start after the local modes' 2 s
    EXPECT_EQ(handler->CurrentState(), GameHandlerState::None);
    EXPECT_FALSE(network->GameStarted());
    EXPECT_GE(PeerCount(NLM::GAME_START_REQUEST_CODE), 1);
    EXPECT_EQ(PeerCount(NLM::GAME_START_REQUEST_ACCEPTED_CODE), 0);

    StartHandshake();
    EXPECT_EQ(handler->CurrentState(), GameHandlerState::Playing);
    EXPECT_EQ(PeerCount(NLM::GAME_START_REQUEST_ACCEPTED_CODE), 1);
    // The peer's repeated request after the start changes nothing.
    PeerSends(NLM::GAME_START_REQUEST_CODE);
    EXPECT_EQ(PeerCount(NLM::GAME_START_REQUEST_ACCEPTED_CODE), 1);
}

// The other device raised its start request while this master was still on the search
// screen: the request goes again every second until the start.
TEST_F(NetworkMatchTest, ANonMasterRepeatsItsStartRequestUntilTheMasterAnswers) {
    MeetInRoom(false);
    StartOnlineMatch(::UnitType::White);
    Seconds(3.5);
    EXPECT_GE(PeerCount(NLM::GAME_START_REQUEST_CODE), 3);
    EXPECT_FALSE(network->GameStarted());
    PeerSends(NLM::GAME_START_REQUEST_ACCEPTED_CODE);
    EXPECT_TRUE(network->GameStarted());
    const int sent = PeerCount(NLM::GAME_START_REQUEST_CODE);
    Seconds(3);
    EXPECT_EQ(PeerCount(NLM::GAME_START_REQUEST_CODE), sent) << "still asking after the start";
}

TEST_F(NetworkMatchTest, MovesGoBothWaysAndEachTurnWaitsForBothDevices) {
    MeetInRoom(true);
    StartOnlineMatch(::UnitType::Black);
    StartHandshake();

    // My move goes out as one text, exactly the encoding of the accepted request.
    MoveRequestPtr accepted;
    Me()->OnPlayerRequestAcceptedToMove().Add(
        [&](Handle<IPlayer>, MoveRequestPtr request) { accepted = request; });
    ASSERT_TRUE(TapRandomMove(*Me()));
    ASSERT_TRUE(accepted);
    Frames(2);
    const Received* move = PeerLast(NLM::MOVE_CODE);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(std::get<std::string>(move->content), MoveUtils::GetEncodedMoveRequest(*accepted));
    EXPECT_EQ(move->sender, MyActor());

    // After the animation the turn ends here, but the next one waits for the peer's end.
    Seconds(4);
    const Received* end = PeerLast(NLM::TURN_END_REQUEST_CODE);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(std::get<std::int32_t>(end->content), MyActor());
    const std::size_t startsBefore = turnStarts.size();
    Seconds(2);
    EXPECT_EQ(turnStarts.size(), startsBefore);
    // The peer's own second 21 counts once only: the master waits for distinct senders.
    PeerSends(NLM::TURN_END_REQUEST_CODE, std::int32_t(MyActor()));
    EXPECT_EQ(PeerCount(NLM::TURN_END_REQUEST_ACCEPTED_CODE), 1);
    ASSERT_EQ(turnStarts.size(), startsBefore + 1);
    EXPECT_EQ(turnStarts.back(), level->OpponentPlayer());
    PeerSends(NLM::TURN_END_REQUEST_CODE, std::int32_t(MyActor()));
    EXPECT_EQ(PeerCount(NLM::TURN_END_REQUEST_ACCEPTED_CODE), 1);

    // The peer's move is played on this board by the opponent's player.
    const auto legal = LegalMoves(::UnitType::White);
    ASSERT_FALSE(legal.empty());
    MoveRequest request{legal.front().Unit, legal.front().Moves};
    PeerSends(NLM::MOVE_CODE, MoveUtils::GetEncodedMoveRequest(request));
    Seconds(4);
    EXPECT_EQ(request.Unit->Box(), request.Moves.back().EndBox);
    EXPECT_EQ(PeerCount(NLM::TURN_END_REQUEST_CODE), 2);
    PeerSends(NLM::TURN_END_REQUEST_CODE, std::int32_t(PeerActor()));
    EXPECT_EQ(turnStarts.back(), level->MyPlayer());
    EXPECT_EQ(handler->CurrentState(), GameHandlerState::Playing);
    EXPECT_TRUE(overs.empty());
}

TEST_F(NetworkMatchTest, AShortDropMidMatchGoesUnseenAndTheMoveSentMeanwhileIsPlayed) {
    MeetInRoom(true);
    StartOnlineMatch(::UnitType::Black);
    StartHandshake();
    PlayMyMoveAndCloseTheBarrier();

    me->DropConnection();
    const auto legal = LegalMoves(::UnitType::White);
    ASSERT_FALSE(legal.empty());
    MoveRequest request{legal.front().Unit, legal.front().Moves};
    const std::string text = MoveUtils::GetEncodedMoveRequest(request);
    PeerSends(NLM::MOVE_CODE, text);
    Seconds(2);
    EXPECT_NE(request.Unit->Box(), request.Moves.back().EndBox) << "nothing arrives while away";

    ASSERT_TRUE(me->ResumeConnection());
    Seconds(4);
    EXPECT_EQ(request.Unit->Box(), request.Moves.back().EndBox);
    EXPECT_EQ(PeerCount(NLM::TURN_END_REQUEST_CODE), 2);
    PeerSends(NLM::TURN_END_REQUEST_CODE, std::int32_t(PeerActor()));
    EXPECT_EQ(turnStarts.back(), level->MyPlayer());
    EXPECT_EQ(handler->CurrentState(), GameHandlerState::Playing);
    EXPECT_TRUE(overs.empty());
    EXPECT_EQ(peerSawLeave, 0);
}

TEST_F(NetworkMatchTest, TheOpponentsClockStopsJustAboveZeroUntilItsTimeUpArrives) {
    MeetInRoom(true);
    StartOnlineMatch(::UnitType::Black);
    StartHandshake();
    PlayMyMoveAndCloseTheBarrier();
    ASSERT_EQ(turnStarts.back(), level->OpponentPlayer());

    Seconds(40);  // past the 30 s of the turn
    EXPECT_TRUE(overs.empty()) << "this device must not decide the opponent's time-out";
    EXPECT_GT(network->TimeLeft(), 0);
    EXPECT_LE(network->TimeLeft(), NLM::OPPONENT_CLOCK_FLOOR + 0.05f);

    const std::int32_t coins = account->Coins();
    PeerSends(NLM::TIME_UP_REQUEST_CODE);
    ASSERT_EQ(overs.size(), 1u);
    EXPECT_EQ(overs[0].Winner, level->MyPlayer());
    EXPECT_EQ(overs[0].GameOverReason, GameOverReason::TimeUp);
    EXPECT_EQ(account->Coins(), coins + data.GameRoomGroupInfo->BetAmount());
    Frames(10);
    ASSERT_TRUE(OnlinePanel()->Showing());
    EXPECT_TRUE(OnlinePanel()->MViewModel().IsWin);
    EXPECT_TRUE(OnlinePanel()->WantPlayAgainButton()->interactable);
}

// The clock belongs to both devices: sending the app to the background holds nothing.
TEST_F(NetworkMatchTest, MyTimeRunningOutEndsTheMatchHereAndTellsThePeer) {
    MeetInRoom(true);
    StartOnlineMatch(::UnitType::Black);
    StartHandshake();
    backend->InjectEvent({Engine::InputEvent::Kind::Pause, {}});
    Seconds(31);
    ASSERT_EQ(overs.size(), 1u);
    EXPECT_EQ(overs[0].Winner, level->OpponentPlayer());
    EXPECT_EQ(overs[0].GameOverReason, GameOverReason::TimeUp);
    EXPECT_EQ(PeerCount(NLM::TIME_UP_REQUEST_CODE), 1);
    EXPECT_EQ(account->PlayerStatics().GamePlayed, 1);
    EXPECT_EQ(account->PlayerStatics().GameWon, 0);
}

TEST_F(NetworkMatchTest, TheOpponentLeavingMidMatchIsAWinAndAfterTheEndChangesNothing) {
    MeetInRoom(true);
    StartOnlineMatch(::UnitType::Black);
    StartHandshake();
    const std::int32_t coins = account->Coins();
    peer->LeaveRoom();
    Frames(3);
    EXPECT_EQ(handler->CurrentState(), GameHandlerState::Stopped);
    EXPECT_EQ(account->Coins(), coins + data.GameRoomGroupInfo->BetAmount());
    EXPECT_EQ(account->PlayerStatics().GameWon, 1);
    Frames(10);
    ASSERT_TRUE(OnlinePanel()->Showing());
    EXPECT_TRUE(OnlinePanel()->MViewModel().IsWin);
    EXPECT_FALSE(OnlinePanel()->WantPlayAgainButton()->interactable) << "nobody to play again";
}

TEST_F(NetworkMatchTest, TheOpponentLeavingAfterTheResultChangesNothing) {
    MeetInRoom(true);
    StartOnlineMatch(::UnitType::Black);
    StartHandshake();
    Seconds(31);  // my time-out: a loss
    ASSERT_EQ(overs.size(), 1u);
    const std::int32_t coins = account->Coins();
    peer->LeaveRoom();
    Frames(3);
    EXPECT_EQ(account->Coins(), coins);
    EXPECT_EQ(account->PlayerStatics().GameWon, 0);
    EXPECT_EQ(account->PlayerStatics().GamePlayed, 1);
    EXPECT_FALSE(OnlinePanel()->MViewModel().IsWin);
}

// What a broken or hostile other device may send as its move.
struct BadMove {
    const char* name;
    std::function<RealtimeEventContent(OnlineTest&)> content;
};

class RefusedMoveTest : public OnlineTest, public ::testing::WithParamInterface<BadMove> {};

TEST_P(RefusedMoveTest, EndsTheMatchHereWithAMessageAndLeavesTheRoom) {
    MeetInRoom(true);
    StartOnlineMatch(::UnitType::Black);
    StartHandshake();
    PlayMyMoveAndCloseTheBarrier();
    const std::int32_t coins = account->Coins();
    int results = 0;
    bool lastWin = true;
    struct Listening {
        EventToken token;
        ~Listening() { ILevelManager::GameOver.Remove(token); }
    } listening{ILevelManager::GameOver.Add([&](bool win) {
        ++results;
        lastWin = win;
    })};
    const RealtimeEventContent content = GetParam().content(*this);
    // The service refuses contents over its own limit; a transport that let one through
    // would hand it to the synchroniser as this does.
    const auto* text = std::get_if<std::string>(&content);
    if (text && text->size() > MoveUtils::MAX_ENCODED_MOVE_LENGTH)
        network->OnEvent(NLM::MOVE_CODE, content, PeerActor());
    else
        PeerSends(NLM::MOVE_CODE, content);
    Frames(10);
    EXPECT_EQ(results, 1);
    EXPECT_FALSE(lastWin);
    EXPECT_EQ(handler->CurrentState(), GameHandlerState::Stopped);
    ASSERT_TRUE(OnlinePanel()->Showing());
    EXPECT_EQ(OnlinePanel()->Status(), NLM::MESSAGE_MOVE_REFUSED);
    EXPECT_FALSE(me->InRoom());
    EXPECT_EQ(peerSawLeave, 1) << "the other device is told at once";
    EXPECT_EQ(account->Coins(), coins);
    EXPECT_EQ(account->PlayerStatics().GamePlayed, 0) << "no result is recorded";
    Seconds(40);
    EXPECT_EQ(results, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedMoveTest,
    ::testing::Values(
        BadMove{"NotJson", [](OnlineTest&) { return RealtimeEventContent(std::string("{moves")); }},
        BadMove{"AnInteger", [](OnlineTest&) { return RealtimeEventContent(std::int32_t(7)); }},
        BadMove{"UnknownPiece",
                [](OnlineTest& t) {
                    (void)t;
                    return RealtimeEventContent(std::string("{\"unitId\":\"no-such-piece\"}"));
                }},
        BadMove{"Oversized",
                [](OnlineTest&) {
                    return RealtimeEventContent(
                        std::string(MoveUtils::MAX_ENCODED_MOVE_LENGTH + 1, ' '));
                }},
        BadMove{"NoSteps",
                [](OnlineTest& t) {
                    // A real white piece that does not move: well-formed, and no legal move.
                    std::string text = t.PeerMoveText(::UnitType::White);
                    const auto at = text.find("\"moves\"");
                    return RealtimeEventContent(text.substr(0, at) + "\"moves\":[]}");
                }}),
    [](const ::testing::TestParamInfo<BadMove>& info) { return std::string(info.param.name); });

TEST_F(NetworkMatchTest, AConnectionLostForGoodEndsTheMatchWithAMessage) {
    MeetInRoom(true);
    StartOnlineMatch(::UnitType::Black);
    StartHandshake();
    me->LoseConnection();
    Frames(5);
    EXPECT_EQ(handler->CurrentState(), GameHandlerState::Stopped);
    ASSERT_TRUE(OnlinePanel()->Showing());
    EXPECT_FALSE(OnlinePanel()->MViewModel().IsWin);
    EXPECT_EQ(OnlinePanel()->Status(), NLM::MESSAGE_CONNECTION_LOST);
    EXPECT_FALSE(OnlinePanel()->WantPlayAgainButton()->interactable);
}

TEST_F(NetworkMatchTest, APeerThatNeverEndsItsTurnEndsTheMatchAfterTheWaitLimit) {
    MeetInRoom(true);
    StartOnlineMatch(::UnitType::Black);
    StartHandshake();
    ASSERT_TRUE(TapRandomMove(*Me()));
    Seconds(NLM::WAIT_LIMIT - 1);
    EXPECT_EQ(handler->CurrentState(), GameHandlerState::Playing);
    Seconds(6);
    EXPECT_EQ(handler->CurrentState(), GameHandlerState::Stopped);
    EXPECT_EQ(OnlinePanel()->Status(), NLM::MESSAGE_NO_ANSWER);
    EXPECT_EQ(peerSawLeave, 1);
}

TEST_F(NetworkMatchTest, AStartThatNeverComesEndsTheWaitWithAMessage) {
    MeetInRoom(true);
    StartOnlineMatch(::UnitType::Black);
    Seconds(NLM::WAIT_LIMIT + 2);
    EXPECT_EQ(OnlinePanel()->Status(), NLM::MESSAGE_NOT_STARTED);
    EXPECT_FALSE(me->InRoom());
}

TEST_F(NetworkMatchTest, EventsFromAnyoneButTheOpponentAreIgnored) {
    MeetInRoom(true);
    StartOnlineMatch(::UnitType::Black);
    // A start request "from" an actor that is not in the match.
    network->OnEvent(NLM::GAME_START_REQUEST_CODE, std::monostate{}, PeerActor() + 40);
    Frames(2);
    EXPECT_FALSE(network->GameStarted());
}

}  // namespace
}  // namespace OnlineTests

namespace OnlineTests {
namespace {

using DrawAndResignTest = NetworkMatchTest;

TEST_F(DrawAndResignTest, MyResignationTellsThePeerAndTheirResignationIsMyPaidWin) {
    for (const bool mine : {true, false}) {
        SCOPED_TRACE(mine ? "I resign" : "the peer resigns");
        MeetInRoom(true);
        StartOnlineMatch(::UnitType::Black);
        StartHandshake();
        const std::int32_t coins = account->Coins();
        const Model::PlayerStatics before = account->PlayerStatics();
        if (mine)
            ASSERT_TRUE(level->Resign());
        else
            PeerSends(NLM::RESIGN_CODE);
        Frames(10);
        ASSERT_EQ(overs.size(), 1u);
        EXPECT_EQ(overs[0].GameOverReason, GameOverReason::Resigned);
        EXPECT_EQ(overs[0].Winner, mine ? level->OpponentPlayer() : level->MyPlayer());
        EXPECT_EQ(PeerCount(NLM::RESIGN_CODE), mine ? 1 : 0);
        EXPECT_EQ(account->Coins(), coins + (mine ? 0 : data.GameRoomGroupInfo->BetAmount()));
        EXPECT_EQ(account->PlayerStatics().GameWon, before.GameWon + (mine ? 0 : 1));
        ASSERT_TRUE(OnlinePanel()->Showing());
        EXPECT_EQ(OnlinePanel()->MViewModel().Reason, "Resigned");
        EXPECT_FALSE(level->Resign());  // over: nothing more to give up
        level->CancelGame();
        Frames(2);
        me->LeaveRoom();
        peer->LeaveRoom();
        Frames(3);
        peerGot.clear();
    }
}

TEST_F(DrawAndResignTest, ADrawOfferGoesThroughTheRoomAndAnAcceptedOneGivesEachHalfBack) {
    struct Case {
        const char* name;
        bool iOffer;
        bool accepted;
    };
    for (const Case c : {Case{"I offer, the peer accepts", true, true},
                         Case{"I offer, the peer declines", true, false},
                         Case{"the peer offers, I accept", false, true},
                         Case{"the peer offers, I decline", false, false}}) {
        SCOPED_TRACE(c.name);
        MeetInRoom(true);
        StartOnlineMatch(::UnitType::Black);
        StartHandshake();
        const std::int32_t coins = account->Coins();
        const std::int32_t half = data.GameRoomGroupInfo->HalfBetAmount();
        std::vector<bool> answers;
        if (c.iOffer) {
            ASSERT_TRUE(level->OfferDraw([&](bool accepted) { answers.push_back(accepted); }));
            Frames(2);
            EXPECT_EQ(PeerCount(NLM::DRAW_OFFER_CODE), 1);
            EXPECT_FALSE(level->OfferDraw(nullptr)) << "one offer at a time";
            PeerSends(c.accepted ? NLM::DRAW_ACCEPTED_CODE : NLM::DRAW_DECLINED_CODE);
            EXPECT_EQ(answers, std::vector<bool>{c.accepted});
        } else {
            PeerSends(NLM::DRAW_OFFER_CODE);
            // The question is put to the player; the answer goes back to the peer.
            Handle<Shared::UI::AlertDialog> dialog = Shared::UIManager::AlertDialog();
            ASSERT_TRUE(dialog && dialog->Showing());
            EXPECT_EQ(dialog->MViewModel().Title, LevelManager::DRAW_OFFERED_TITLE);
            ASSERT_TRUE(network->AnswerDrawOffer(c.accepted));
            dialog->Hide(false, nullptr);
            Frames(2);
            EXPECT_EQ(PeerCount(c.accepted ? NLM::DRAW_ACCEPTED_CODE : NLM::DRAW_DECLINED_CODE), 1);
            EXPECT_FALSE(network->AnswerDrawOffer(true)) << "answered once";
        }
        Frames(5);
        if (c.accepted) {
            ASSERT_EQ(overs.size(), 1u);
            EXPECT_FALSE(overs[0].Winner);
            EXPECT_EQ(overs[0].GameOverReason, GameOverReason::DrawAgreed);
            EXPECT_EQ(account->Coins(), coins + half);
            EXPECT_EQ(account->PlayerStatics().GameDrawn, 1);
            ASSERT_TRUE(OnlinePanel()->Showing());
            EXPECT_TRUE(OnlinePanel()->MViewModel().IsDraw);
            EXPECT_EQ(OnlinePanel()->MViewModel().Reason, "Draw agreed");
        } else {
            EXPECT_TRUE(overs.empty());
            EXPECT_EQ(handler->CurrentState(), GameHandlerState::Playing);
            EXPECT_EQ(account->Coins(), coins);
        }
        level->CancelGame();
        Frames(2);
        me->LeaveRoom();
        peer->LeaveRoom();
        Frames(3);
        peerGot.clear();
        account->SetPlayerStatics({});
    }
}

}  // namespace
}  // namespace OnlineTests

namespace OnlineTests {
namespace {

TEST_F(NetworkMatchTest, TwoDrawOffersThatCrossAreADrawAgreed) {
    MeetInRoom(true);
    StartOnlineMatch(::UnitType::Black);
    StartHandshake();
    std::vector<bool> answers;
    ASSERT_TRUE(level->OfferDraw([&](bool accepted) { answers.push_back(accepted); }));
    PeerSends(NLM::DRAW_OFFER_CODE);
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(PeerCount(NLM::DRAW_ACCEPTED_CODE), 1);
    ASSERT_EQ(overs.size(), 1u);
    EXPECT_EQ(overs[0].GameOverReason, GameOverReason::DrawAgreed);
    // The peer's own acceptance arriving afterwards changes nothing.
    PeerSends(NLM::DRAW_ACCEPTED_CODE);
    EXPECT_EQ(overs.size(), 1u);
    EXPECT_EQ(account->PlayerStatics().GameDrawn, 1);
}

}  // namespace
}  // namespace OnlineTests
