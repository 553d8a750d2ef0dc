// The room referee over the room rules: which rooms it referees, the set-up of a match from
// the colour draw, what it relays and what it refuses (to the sender alone), the clocks, the
// players who leave or never come back, and the coins asked for and told.
#include <gtest/gtest.h>

#include <map>

#include "match_rules/referee/match_wire.h"
#include "match_rules/referee/room_referee.h"
#include "rules/rules.h"

namespace {

using namespace RoomRules;
using namespace MatchReferee;
using namespace std::chrono_literals;

class RefereeTest : public ::testing::Test {
protected:
    static constexpr ClientId HOST = 1, GUEST = 2, OTHER = 3;
    Lobby lobby{Window()};
    RoomReferee referee{lobby, TheCatalogue()};
    std::map<ClientId, std::vector<Delivery>> boxes;
    std::vector<StakeHold> holds;
    std::vector<StakeSettlement> settlements;
    Clock::time_point now = Clock::time_point{} + 1h;
    std::string room;

    static Limits Window() {
        Limits limits;
        limits.ResumeWindow = 20s;
        return limits;
    }
    static Catalogue TheCatalogue() {
        Catalogue catalogue;
        catalogue.Variants.push_back(*Rules::Default().Find("american"));
        catalogue.Stakes = {{"bench", 100}};
        return catalogue;
    }
    void Take(const Deliveries& deliveries) {
        for (const Delivery& delivery : deliveries) boxes[delivery.To].push_back(delivery);
    }
    void Take(Work&& work) {
        Take(work.Deliveries);
        holds.insert(holds.end(), work.Holds.begin(), work.Holds.end());
        settlements.insert(settlements.end(), work.Settlements.begin(), work.Settlements.end());
    }
    template <class T>
    std::vector<T> Got(ClientId id) const {
        std::vector<T> found;
        auto box = boxes.find(id);
        if (box == boxes.end()) return found;
        for (const Delivery& delivery : box->second)
            if (const T* notice = std::get_if<T>(&delivery.Message)) found.push_back(*notice);
        return found;
    }
    std::vector<EventRaised> Events(ClientId id, std::uint8_t code) const {
        std::vector<EventRaised> found;
        for (const EventRaised& event : Got<EventRaised>(id))
            if (event.Code == code) found.push_back(event);
        return found;
    }
    void Clear() { boxes.clear(); }

    // Two players in a two-seat room of the group and variant; the host is actor 1, master.
    void Seat(const std::string& group = "bench", const std::string& variant = "american") {
        Take(lobby.Connect(HOST, "user-host", "host"));
        Take(lobby.Connect(GUEST, "user-guest", "guest"));
        RoomOptions options;
        options.MaxPlayers = 2;
        options.CustomProperties = {{"GameRoomGroupId", group}, {"BoardSize", variant}};
        Take(lobby.Create(HOST, "", options));
        room = lobby.SeatOf(HOST)->Room;
        Take(lobby.Join(GUEST, room));
        Clear();
    }
    Work Raise(ClientId client, std::uint8_t code, EventContent content = std::monostate{}) {
        return referee.RaiseEvent(client, code, content, now);
    }
    // The host draws Black for itself (or White), the stakes are held, the host starts it.
    void Start(int hostColour = 0, bool holdOk = true) {
        Take(Raise(HOST, COLOUR_DRAW_CODE, EncodeColourDraw({1, hostColour})));
        ASSERT_EQ(holds.size(), 1u);
        Take(referee.StakesHeld(holds.back().MatchId, {holdOk, "", 0, {{"user-host", 950}, {"user-guest", 450}}}));
        Take(Raise(HOST, START_ACCEPTED_CODE));
    }
    const MatchRules::Match& TheMatch() { return *referee.MatchIn(room); }
    std::string Legal() { return EncodeMove(TheMatch().LegalMoves().front()); }
};

TEST_F(RefereeTest, OnlyRoomsOfAKnownVariantAndStakeGroupAreRefereed) {
    EXPECT_TRUE(referee.Refereed({{"GameRoomGroupId", "bench"}, {"BoardSize", "american"}}));
    EXPECT_FALSE(referee.Refereed({{"GameRoomGroupId", "bench"}, {"BoardSize", "russian"}}));
    EXPECT_FALSE(referee.Refereed({{"GameRoomGroupId", "7"}, {"BoardSize", "american"}}));
    EXPECT_FALSE(referee.Refereed({{"BoardSize", "american"}}));

    // In a room that is not refereed anything is relayed as the room rules do.
    Seat("7", "american");
    Take(Raise(HOST, MOVE_CODE, std::string("anything")));
    Take(Raise(HOST, TIME_UP_CODE));
    EXPECT_EQ(Events(GUEST, MOVE_CODE).size(), 1u);
    EXPECT_EQ(Events(GUEST, TIME_UP_CODE).size(), 1u);
    EXPECT_TRUE(holds.empty());
    EXPECT_EQ(referee.TableCount(), 0u);
}

TEST_F(RefereeTest, TheColourDrawSetsUpAMatchAndHoldsTheStakeWhichTheStartNoticeConfirms) {
    Seat();
    // Before the draw no move is played, and only the master draws, for two players.
    Take(Raise(HOST, MOVE_CODE, std::string("{}")));
    Take(Raise(GUEST, COLOUR_DRAW_CODE, EncodeColourDraw({2, 0})));
    Take(Raise(HOST, COLOUR_DRAW_CODE, EncodeColourDraw({9, 0})));
    Take(Raise(HOST, COLOUR_DRAW_CODE, std::string("not a draw")));
    const auto early = Got<EventRefused>(HOST);
    ASSERT_EQ(early.size(), 3u);
    EXPECT_EQ(early[0].Reason, "notRunning");
    EXPECT_EQ(early[1].Reason, "unreadable");
    EXPECT_EQ(early[2].Reason, "unreadable");
    EXPECT_EQ(Got<EventRefused>(GUEST).front().Reason, "notMaster");
    EXPECT_TRUE(Got<EventRaised>(GUEST).empty());
    EXPECT_TRUE(holds.empty());

    // The host draws White for itself: the guest plays Black.
    Take(Raise(HOST, COLOUR_DRAW_CODE, EncodeColourDraw({1, 1})));
    ASSERT_EQ(Events(GUEST, COLOUR_DRAW_CODE).size(), 1u);
    ASSERT_EQ(holds.size(), 1u);
    EXPECT_EQ(holds[0].AccountA, "user-guest");
    EXPECT_EQ(holds[0].AccountB, "user-host");
    EXPECT_EQ(holds[0].Stake, 100);
    Take(referee.StakesHeld(holds[0].MatchId, {true, "", 0, {{"user-host", 950}, {"user-guest", 450}}}));
    for (ClientId client : {HOST, GUEST}) {
        const auto started = Got<MatchStarted>(client);
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].BlackActor, 2);
        EXPECT_EQ(started[0].WhiteActor, 1);
        EXPECT_EQ(started[0].Balances.at("user-guest"), 450);
    }
    // The clock starts with the master's start, not before; only the master starts it.
    EXPECT_FALSE(referee.MatchIn(room));
    Take(Raise(GUEST, START_ACCEPTED_CODE));
    EXPECT_FALSE(referee.MatchIn(room));
    Take(Raise(HOST, START_ACCEPTED_CODE));
    ASSERT_TRUE(referee.MatchIn(room));
    EXPECT_EQ(referee.NextDeadline(), now + 34s);
    // No second draw while the match is on.
    Take(Raise(HOST, COLOUR_DRAW_CODE, EncodeColourDraw({1, 0})));
    EXPECT_EQ(Got<EventRefused>(HOST).back().Reason, "matchRunning");
    EXPECT_EQ(holds.size(), 1u);
}

// Each cheat is refused to the sender alone, the opponent sees nothing and the match goes
// on; the honest move after them is relayed.
TEST_F(RefereeTest, CheatsAreRefusedToTheSenderAloneAndTheMatchGoesOn) {
    Seat();
    Start();  // the host plays Black, to move
    const MatchRules::WireMove legal = TheMatch().LegalMoves().front();
    MatchRules::WireMove illegal = legal;
    illegal.Steps[0].End.y += 2;
    struct Case {
        const char* name;
        ClientId from;
        std::uint8_t code;
        EventContent content;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"an illegal move", HOST, MOVE_CODE, EncodeMove(illegal), "illegalMove"},
        {"a move out of turn", GUEST, MOVE_CODE, EncodeMove(legal), "notYourTurn"},
        {"a text that is no move", HOST, MOVE_CODE, std::string("{\"x\":1}"), "unreadable"},
        {"a forged time-up of the opponent", GUEST, TIME_UP_CODE, std::monostate{}, "notYourTurn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        Take(Raise(c.from, c.code, c.content));
        const auto refused = Got<EventRefused>(c.from);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].Code, c.code);
        EXPECT_EQ(refused[0].Reason, c.reason);
        EXPECT_TRUE(boxes[c.from == HOST ? GUEST : HOST].empty());
        EXPECT_TRUE(TheMatch().Running());
    }
    Clear();
    Take(Raise(HOST, MOVE_CODE, EncodeMove(legal)));
    const auto relayed = Events(GUEST, MOVE_CODE);
    ASSERT_EQ(relayed.size(), 1u);
    EXPECT_EQ(relayed[0].Sender, 1);
    EXPECT_TRUE(Got<EventRefused>(HOST).empty());
    EXPECT_EQ(TheMatch().SideToMove(), UnitType::White);
}

TEST_F(RefereeTest, RepeatedRefusalsLoseTheMatchAndTheResultComesOnceTheStakeIsPaid) {
    Seat();
    Start();
    for (int i = 0; i < 4; ++i) Take(Raise(GUEST, MOVE_CODE, Legal()));
    ASSERT_EQ(settlements.size(), 1u);
    EXPECT_EQ(settlements[0].Winner, "user-host");
    EXPECT_EQ(settlements[0].Reason, "refusals");
    EXPECT_TRUE(Got<MatchResult>(HOST).empty());  // not before the coins moved

    Take(referee.Settled(settlements[0].MatchId, {true, "", 100, {{"user-host", 1050}, {"user-guest", 450}}}));
    for (ClientId client : {HOST, GUEST}) {
        const auto result = Got<MatchResult>(client);
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(result[0].Winner, 1);
        EXPECT_EQ(result[0].WinnerUserId, "user-host");
        EXPECT_EQ(result[0].Reason, "refusals");
        EXPECT_EQ(result[0].CoinsMoved, 100);
        EXPECT_EQ(result[0].Balances.at("user-host"), 1050);
    }
    // After the end: no move, no time-up, and a settlement told once.
    Clear();
    Take(Raise(HOST, MOVE_CODE, Legal()));
    EXPECT_EQ(Got<EventRefused>(HOST).back().Reason, "notRunning");
    Take(referee.Settled(settlements[0].MatchId, {true, "", 100, {}}));
    EXPECT_TRUE(Got<MatchResult>(HOST).empty());
}

TEST_F(RefereeTest, TheServersClockEndsATurnThatRunsOutAndTheDropDoesNotStopIt) {
    Seat();
    Start();
    Take(Raise(HOST, MOVE_CODE, Legal()));  // White (the guest) to move from now
    Take(lobby.Drop(GUEST, now));
    now += 31s;
    Take(referee.Tick(now));
    EXPECT_TRUE(settlements.empty());
    now += 1s;  // 30 s and the 2 s of grace
    Take(referee.Tick(now));
    ASSERT_EQ(settlements.size(), 1u);
    EXPECT_EQ(settlements[0].Winner, "user-host");
    EXPECT_EQ(settlements[0].Reason, "timeUp");
    EXPECT_FALSE(referee.NextDeadline());
}

TEST_F(RefereeTest, LeavingLosesAsResignedAndADropThatNeverComesBackAsOpponentLeft) {
    {
        Seat();
        Start();
        Take(referee.Leave(GUEST));
        ASSERT_EQ(settlements.size(), 1u);
        EXPECT_EQ(settlements[0].Winner, "user-host");
        EXPECT_EQ(settlements[0].Reason, "resigned");
        // The leaver hears the result too.
        Take(referee.Settled(settlements[0].MatchId, {true, "", 100, {}}));
        EXPECT_EQ(Got<MatchResult>(GUEST).size(), 1u);
        EXPECT_EQ(Got<MatchResult>(HOST).size(), 1u);
    }
    Take(referee.Disconnect(HOST));
    Take(referee.Disconnect(GUEST));
    EXPECT_EQ(referee.TableCount(), 0u);  // gone with its room
    settlements.clear();
    holds.clear();
    Clear();
    {
        Seat();
        Start();
        Take(lobby.Drop(HOST, now));
        now += 19s;
        Take(referee.Expire(now));
        EXPECT_TRUE(settlements.empty());
        now += 1s;
        Take(referee.Expire(now));
        ASSERT_EQ(settlements.size(), 1u);
        EXPECT_EQ(settlements[0].Winner, "user-guest");
        EXPECT_EQ(settlements[0].Reason, "opponentLeft");
    }
}

TEST_F(RefereeTest, AStakeThatCannotBeHeldCallsTheMatchOffForBoth) {
    Seat();
    Start(0, false);
    for (ClientId client : {HOST, GUEST}) {
        const auto result = Got<MatchResult>(client);
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(result[0].Reason, "stakeRefused");
        EXPECT_EQ(result[0].Winner, 0);
        EXPECT_EQ(result[0].CoinsMoved, 0);
    }
    EXPECT_FALSE(referee.MatchIn(room));  // the start did not start a clock
    Take(Raise(HOST, MOVE_CODE, std::string("{}")));
    EXPECT_EQ(Got<EventRefused>(HOST).back().Reason, "notRunning");
    EXPECT_TRUE(settlements.empty());
}

// Before the start nothing was played: a player who leaves, or a start that never comes,
// calls the match off and both halves go back (settled once the hold is answered).
TEST_F(RefereeTest, AMatchThatNeverStartsIsCalledOffWithoutAWinner) {
    Seat();
    Take(Raise(HOST, COLOUR_DRAW_CODE, EncodeColourDraw({1, 0})));
    Take(referee.Leave(GUEST));
    EXPECT_TRUE(settlements.empty());
    Take(referee.StakesHeld(holds[0].MatchId, {true, "", 0, {}}));
    ASSERT_EQ(settlements.size(), 1u);
    EXPECT_EQ(settlements[0].Winner, "");
    EXPECT_EQ(settlements[0].Reason, "notStarted");
    Take(referee.Settled(settlements[0].MatchId, {true, "", 0, {}}));
    EXPECT_EQ(Got<MatchResult>(HOST).back().Winner, 0);

    Take(referee.Disconnect(HOST));
    Take(referee.Disconnect(GUEST));
    settlements.clear();
    holds.clear();
    Seat();
    Take(Raise(HOST, COLOUR_DRAW_CODE, EncodeColourDraw({1, 0})));
    Take(referee.StakesHeld(holds[0].MatchId, {true, "", 0, {}}));
    EXPECT_EQ(referee.NextDeadline(), now + 60s);
    now += 59s;
    Take(referee.Tick(now));
    EXPECT_TRUE(settlements.empty());
    now += 1s;
    Take(referee.Tick(now));
    ASSERT_EQ(settlements.size(), 1u);
    EXPECT_EQ(settlements[0].Winner, "");
    EXPECT_EQ(settlements[0].Reason, "notStarted");
    // A late start starts nothing.
    Take(Raise(HOST, START_ACCEPTED_CODE));
    EXPECT_FALSE(referee.MatchIn(room));
}

TEST_F(RefereeTest, ARestartAfterTheResultIsANewMatchWithTheSameColours) {
    Seat();
    Start(1);  // the host plays White
    Take(Raise(HOST, RESTART_CODE));
    EXPECT_EQ(Got<EventRefused>(HOST).back().Reason, "matchRunning");
    Take(Raise(GUEST, TIME_UP_CODE));  // Black (the guest) says its time ran out
    ASSERT_EQ(Events(HOST, TIME_UP_CODE).size(), 1u);
    ASSERT_EQ(settlements.size(), 1u);
    EXPECT_EQ(settlements[0].Winner, "user-host");
    Take(referee.Settled(settlements[0].MatchId, {true, "", 100, {}}));

    Take(Raise(HOST, RESTART_CODE));
    ASSERT_EQ(Events(GUEST, RESTART_CODE).size(), 1u);
    ASSERT_EQ(holds.size(), 2u);
    EXPECT_NE(holds[1].MatchId, holds[0].MatchId);
    EXPECT_EQ(holds[1].AccountA, "user-guest");  // Black again
    Take(referee.StakesHeld(holds[1].MatchId, {true, "", 0, {}}));
    Take(Raise(HOST, START_ACCEPTED_CODE));
    ASSERT_TRUE(referee.MatchIn(room));
    EXPECT_TRUE(TheMatch().Running());
    EXPECT_TRUE(TheMatch().History().empty());
}

TEST_F(RefereeTest, ARoomsSnapshotNamesItsSeatsAndCoinsAndIsNewerAfterEveryChange) {
    Seat();
    EXPECT_FALSE(referee.SnapshotOf(room, now));
    std::vector<MatchRules::Snapshot> taken;
    auto take = [&] {
        auto snapshot = referee.SnapshotOf(room, now);
        ASSERT_TRUE(snapshot);
        taken.push_back(*snapshot);
    };
    Take(Raise(HOST, COLOUR_DRAW_CODE, EncodeColourDraw({1, 0})));
    take();
    Take(referee.StakesHeld(holds.back().MatchId, {true, "", 0, {}}));
    take();
    Take(Raise(HOST, START_ACCEPTED_CODE));
    take();
    now += 3s;
    Take(Raise(HOST, MOVE_CODE, Legal()));
    take();
    Take(Raise(HOST, MOVE_CODE, Legal()));  // not its turn
    take();
    Take(referee.Leave(GUEST));
    take();
    Take(referee.Settled(settlements.at(0).MatchId, {true, "", 100, {}}));
    take();

    using MatchRules::StakeState;
    const std::vector<StakeState> stakes = {StakeState::Pending, StakeState::Held,     StakeState::Held,
                                            StakeState::Held,    StakeState::Held,     StakeState::Settling,
                                            StakeState::Settled};
    for (std::size_t i = 0; i < taken.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(taken[i].Stakes, stakes[i]);
        if (i) {
            EXPECT_GT(taken[i].Sequence, taken[i - 1].Sequence);
        }
        EXPECT_EQ(taken[i].MatchId, holds.at(0).MatchId);
        EXPECT_EQ(taken[i].Room, room);
        EXPECT_EQ(taken[i].Stake, 100);
        EXPECT_EQ(taken[i].Seats[0], (MatchRules::SnapshotSeat{"user-host", 1}));
        EXPECT_EQ(taken[i].Seats[1], (MatchRules::SnapshotSeat{"user-guest", 2}));
        EXPECT_EQ(taken[i].Started, i >= 2);
    }
    EXPECT_EQ(taken[0].Remaining, referee.Settings().StartWithin);
    // The move's snapshot: White to move with a fresh turn, the sender's refusal after it.
    EXPECT_EQ(taken[3].ToMove, UnitType::White);
    EXPECT_EQ(taken[3].Remaining, referee.Settings().TurnTime + referee.Settings().Grace);
    EXPECT_EQ(taken[4].Refusals[0], 1);
    EXPECT_EQ(taken[5].Outcome->Reason, MatchRules::EndReason::Resigned);
    EXPECT_EQ(taken[5].Outcome->Winner, UnitType::Black);

    auto read = MatchRules::ReadSnapshot(MatchRules::WriteSnapshot(taken[4]));
    ASSERT_TRUE(read);
    auto restored = MatchRules::RestoreMatch(*read, *Rules::Default().Find("american"), {}, now);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->History(), taken[4].History);
    EXPECT_EQ(restored->LegalMoves().size(), TheMatch().LegalMoves().size());
}

// Another node goes on from each stage's snapshot: the same snapshot again, and the coins
// asked for again exactly where the snapshot shows them not done.
TEST_F(RefereeTest, ATableRestoredFromASnapshotStandsWhereTheOriginalStoodAndAsksOnlyForWhatWasNotDone) {
    Seat();
    std::vector<MatchRules::Snapshot> stages;
    auto take = [&] { stages.push_back(*referee.SnapshotOf(room, now)); };
    Take(Raise(HOST, COLOUR_DRAW_CODE, EncodeColourDraw({1, 0})));
    take();  // the hold not answered yet
    Take(referee.StakesHeld(holds.back().MatchId, {true, "", 0, {}}));
    Take(Raise(HOST, START_ACCEPTED_CODE));
    now += 3s;
    Take(Raise(HOST, MOVE_CODE, Legal()));
    take();  // running, White to move
    Take(referee.Leave(GUEST));
    take();  // Black won, the payment asked for
    Take(referee.Settled(settlements.at(0).MatchId, {true, "", 100, {}}));
    take();  // paid

    struct Case {
        std::size_t Holds, Settlements;
        bool Idle;
    };
    const Case cases[] = {{1, 0, false}, {0, 0, false}, {0, 1, false}, {0, 0, true}};
    const TableSetup setup(TheCatalogue(), {}, 8192);
    for (std::size_t i = 0; i < stages.size(); ++i) {
        SCOPED_TRACE(i);
        TableReferee table(setup, room);
        TableWork work;
        std::string error;
        ASSERT_TRUE(table.Restore(stages[i], now, work, &error)) << error;
        EXPECT_EQ(table.Snapshot(now), stages[i]);
        EXPECT_EQ(work.Holds.size(), cases[i].Holds);
        EXPECT_EQ(work.Settlements.size(), cases[i].Settlements);
        EXPECT_EQ(table.Idle(), cases[i].Idle);
        if (!work.Holds.empty()) {
            EXPECT_EQ(work.Holds[0].MatchId, holds.at(0).MatchId);
        }
        if (!work.Settlements.empty()) {
            EXPECT_EQ(work.Settlements[0].Winner, "user-host");
            EXPECT_EQ(work.Settlements[0].Reason, "resigned");
        }
    }
    // The running match plays on: White's legal move is relayed, Black's is not its turn.
    TableReferee table(setup, room);
    TableWork ignored;
    ASSERT_TRUE(table.Restore(stages[1], now, ignored));
    const std::string reply = EncodeMove(table.Match()->LegalMoves().front());
    TableWork played = table.RaiseEvent(GUEST, 2, MOVE_CODE, reply, now, nullptr);
    ASSERT_EQ(played.Steps.size(), 1u);
    EXPECT_EQ(played.Steps[0].What, RoomStep::Kind::Relay);
    TableWork refused = table.RaiseEvent(GUEST, 2, MOVE_CODE, reply, now, nullptr);
    ASSERT_EQ(refused.Steps.size(), 1u);
    EXPECT_EQ(refused.Steps[0].What, RoomStep::Kind::Notify);

    MatchRules::Snapshot elsewhere = stages[1];
    elsewhere.Room = "another-room";
    EXPECT_FALSE(TableReferee(setup, room).Restore(elsewhere, now, ignored));
}

}  // namespace

namespace {

// Resigning and the draw offer, each case a short script from the start of a match: every
// step is relayed to the other player or refused to its sender with a reason, and the match
// ends as the case says (or goes on).
TEST_F(RefereeTest, ResignationsAndDrawOffersEndTheMatchOnlyAsTheRulesSay) {
    constexpr std::uint8_t MOVE = 0;  // a legal move of the sender (the side to move)
    struct Step {
        ClientId from;
        std::uint8_t code;
        const char* refused;  // empty: relayed
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* winner;  // the settlement's; null: the match goes on
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a resignation hands the win to the opponent",
         {{GUEST, RESIGN_CODE, ""}},
         "user-host",
         "resigned"},
        {"an accepted offer is a draw",
         {{HOST, DRAW_OFFER_CODE, ""}, {GUEST, DRAW_ACCEPTED_CODE, ""}},
         "",
         "drawAgreed"},
        {"two offers that cross are an agreement",
         {{HOST, DRAW_OFFER_CODE, ""}, {GUEST, DRAW_OFFER_CODE, ""}},
         "",
         "drawAgreed"},
        {"a declined offer cannot be accepted later",
         {{HOST, DRAW_OFFER_CODE, ""},
          {GUEST, DRAW_DECLINED_CODE, ""},
          {GUEST, DRAW_ACCEPTED_CODE, "noDrawOffer"}},
         nullptr,
         nullptr},
        {"the offering side's own move leaves its offer open",
         {{HOST, DRAW_OFFER_CODE, ""}, {HOST, MOVE, ""}, {GUEST, DRAW_ACCEPTED_CODE, ""}},
         "",
         "drawAgreed"},
        {"the offered side's move declines the offer",
         {{HOST, DRAW_OFFER_CODE, ""},
          {HOST, MOVE, ""},
          {GUEST, MOVE, ""},
          {GUEST, DRAW_ACCEPTED_CODE, "noDrawOffer"}},
         nullptr,
         nullptr},
        {"no answer without an offer, and one offer at a time",
         {{GUEST, DRAW_ACCEPTED_CODE, "noDrawOffer"},
          {HOST, DRAW_DECLINED_CODE, "noDrawOffer"},
          {HOST, DRAW_OFFER_CODE, ""},
          {HOST, DRAW_OFFER_CODE, "drawOfferOpen"},
          {HOST, DRAW_ACCEPTED_CODE, "noDrawOffer"}},
         nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lobby.Disconnect(HOST);
        lobby.Disconnect(GUEST);
        settlements.clear();
        holds.clear();
        Seat();
        Start();
        for (const Step& step : c.steps) {
            Clear();
            const ClientId to = step.from == HOST ? GUEST : HOST;
            const std::uint8_t code = step.code == MOVE ? MOVE_CODE : step.code;
            Take(Raise(step.from, code,
                       step.code == MOVE ? EventContent(Legal()) : EventContent(std::monostate{})));
            if (*step.refused) {
                ASSERT_EQ(Got<EventRefused>(step.from).size(), 1u) << int(code);
                EXPECT_EQ(Got<EventRefused>(step.from)[0].Reason, step.refused);
                EXPECT_TRUE(Events(to, code).empty());
            } else {
                EXPECT_TRUE(Got<EventRefused>(step.from).empty()) << int(code);
                EXPECT_EQ(Events(to, code).size(), 1u) << int(code);
            }
        }
        if (!c.winner) {
            EXPECT_TRUE(settlements.empty());
            EXPECT_TRUE(TheMatch().Running());
            continue;
        }
        ASSERT_EQ(settlements.size(), 1u);
        EXPECT_EQ(settlements[0].Winner, c.winner);
        EXPECT_EQ(settlements[0].Reason, c.reason);
        EXPECT_FALSE(TheMatch().Running());
        // After the end nothing more is played, offered or resigned.
        Clear();
        Take(Raise(HOST, RESIGN_CODE));
        Take(Raise(GUEST, DRAW_OFFER_CODE));
        EXPECT_EQ(Got<EventRefused>(HOST).at(0).Reason, "notRunning");
        EXPECT_EQ(Got<EventRefused>(GUEST).at(0).Reason, "notRunning");
        EXPECT_EQ(settlements.size(), 1u);
        Take(referee.Settled(settlements[0].MatchId, {true, "", *c.winner ? 100 : 0, {}}));
        for (ClientId client : {HOST, GUEST}) {
            ASSERT_EQ(Got<MatchResult>(client).size(), 1u);
            EXPECT_EQ(Got<MatchResult>(client)[0].Reason, c.reason);
            EXPECT_EQ(Got<MatchResult>(client)[0].Winner, *c.winner ? 1 : 0);
        }
    }
}

// Before the clock starts there is nothing to resign or to offer a draw in.
TEST_F(RefereeTest, NoResignationOrDrawOfferBeforeTheStart) {
    Seat();
    Take(Raise(HOST, COLOUR_DRAW_CODE, EncodeColourDraw({1, 0})));
    Take(referee.StakesHeld(holds.back().MatchId, {true, "", 0, {}}));
    for (std::uint8_t code : {RESIGN_CODE, DRAW_OFFER_CODE}) {
        Clear();
        Take(Raise(GUEST, code));
        ASSERT_EQ(Got<EventRefused>(GUEST).size(), 1u);
        EXPECT_EQ(Got<EventRefused>(GUEST)[0].Reason, "notRunning");
        EXPECT_TRUE(Events(HOST, code).empty());
    }
    EXPECT_TRUE(settlements.empty());
}

}  // namespace
