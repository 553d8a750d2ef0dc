// Refereed rooms of the real draughts-server, played by hand-made protocol clients that
// cheat: each cheat is refused to its sender alone while the match goes on, and the results
// (moves, time, leaving) come from the server with the stakes moved (in memory here).
#include "refereed_play.h"
#include "rules/rules.h"

namespace {

using namespace RealtimeTests;
using namespace std::chrono_literals;
using MatchRules::WireMove;

class RefereedMatchTest : public ::testing::Test {
protected:
    TempFolder folder;
    // Every account starts with 1000 coins; a turn lasts 2 s (and 2 s of grace), a dropped
    // seat waits 1 s.
    ServerProcess server{folder.Path(),
                         {"--memory-coins", "1000", "--turn-seconds", "2", "--realtime-resume-seconds", "1",
                          "--realtime-rate", "100000"}};
    int devices = 0;
    RawClient host{server.Port()}, guest{server.Port()};
    Account hostAccount, guestAccount;
    // The test's own copy of the match, to know the legal moves.
    std::optional<MatchRules::Match> match;

    Account NewAccount() { return LogIn(server.Port(), "referee-device-" + std::to_string(++devices)); }

    // Both in a room of the "bench" group (stake 100) and American; the host draws Black for
    // itself, both see the match start with their halves held, and the host starts it.
    void StartMatch() {
        hostAccount = NewAccount();
        guestAccount = NewAccount();
        host.Enter(hostAccount);
        guest.Enter(guestAccount);
        host.Send(TwoSeatRoom("bench", "american"));
        ASSERT_TRUE(host.Expect("joinedRoom"));
        guest.Send(JoinRandom("bench", "american"));
        ASSERT_TRUE(guest.Expect("joinedRoom"));
        host.Send(Raise(103, MatchReferee::EncodeColourDraw({1, 0})));
        ASSERT_TRUE(guest.Expect("event"));
        for (RawClient* client : {&host, &guest}) {
            auto started = client->Expect("matchStarted");
            ASSERT_TRUE(started);
            EXPECT_EQ((*started)["blackActor"], 1);
            EXPECT_EQ((*started)["whiteActor"], 2);
            EXPECT_EQ((*started)["stake"], 100);
            EXPECT_EQ((*started)["graceMillis"], 2000);
            EXPECT_EQ((*started)["balances"][hostAccount.Id], 950);
            EXPECT_EQ((*started)["balances"][guestAccount.Id], 950);
        }
        host.Send(Raise(11));
        ASSERT_TRUE(guest.Expect("event"));
        match.emplace(*Rules::Default().Find("american"), MatchRules::Settings{}, MatchRules::Clock::now());
    }
    void Play(const WireMove& move) { PlayRefereed(*match, host, guest, move); }
    void ExpectResult(const std::string& reason, int winner, std::int64_t hostCoins, std::int64_t guestCoins,
                      std::chrono::milliseconds within = 5000ms) {
        for (RawClient* client : {&host, &guest}) {
            auto result = client->Expect("matchResult", within);
            ASSERT_TRUE(result) << reason;
            EXPECT_EQ((*result)["reason"], reason);
            EXPECT_EQ((*result)["winner"], winner);
            EXPECT_EQ((*result)["coinsMoved"], winner ? 100 : 0);
            EXPECT_EQ((*result)["balances"][hostAccount.Id], hostCoins);
            EXPECT_EQ((*result)["balances"][guestAccount.Id], guestCoins);
        }
    }
    static bool SawEvent(const std::vector<json>& messages) {
        for (const json& message : messages)
            if (message["type"] == "event" || message["type"] == "eventRefused") return true;
        return false;
    }
};

TEST_F(RefereedMatchTest, EveryCheatIsRefusedToItsSenderAloneAndTheMatchGoesOn) {
    StartMatch();
    const WireMove legal = match->LegalMoves().front();
    WireMove illegal = legal;
    illegal.Steps[0].End.y += 2;
    WireMove otherColour = legal;
    for (int x = 0; x < 8; ++x)
        if (const auto& piece = match->At({x, 5}); piece && piece->Side == UnitType::White) {
            otherColour = {piece->Id, {{{x, 5}, {x > 0 ? x - 1 : x + 1, 4}, ""}}};
            break;
        }
    struct Case {
        const char* name;
        RawClient* from;
        json message;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"an illegal move", &host, Raise(20, MatchReferee::EncodeMove(illegal)), "illegalMove"},
        {"a move out of turn", &guest, Raise(20, MatchReferee::EncodeMove(legal)), "notYourTurn"},
        {"a move for the other colour", &host, Raise(20, MatchReferee::EncodeMove(otherColour)), "notYourPiece"},
        {"a forged time-up of the opponent", &guest, Raise(23), "notYourTurn"},
        {"a second colour draw", &host, Raise(103, MatchReferee::EncodeColourDraw({2, 0})), "matchRunning"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.from->Send(c.message);
        auto refused = c.from->Expect("eventRefused");
        ASSERT_TRUE(refused);
        EXPECT_EQ((*refused)["code"], c.message["code"]);
        EXPECT_EQ((*refused)["reason"], c.reason);
        RawClient& other = c.from == &host ? guest : host;
        EXPECT_FALSE(SawEvent(other.Drain(100ms)));
    }
    // A spoofed sender: the relay names the real one whatever the request says.
    json spoofed = Raise(20, MatchReferee::EncodeMove(legal));
    spoofed["sender"] = 2;
    spoofed["actorNumber"] = 2;
    host.Send(spoofed);
    auto relayed = guest.Expect("event");
    ASSERT_TRUE(relayed);
    EXPECT_EQ((*relayed)["sender"], 1);
    ASSERT_TRUE(match->Play(UnitType::Black, legal, MatchRules::Clock::now()).Accepted());
    // The match went on: the guest's honest reply is relayed.
    Play(match->LegalMoves().front());
}

// An honest match to its end, then a move after it; the winner gets the whole stake.
TEST_F(RefereedMatchTest, AnHonestMatchEndsWhenASideCannotMoveAndPaysTheWinner) {
    StartMatch();
    while (match->Running()) {
        Play(QuickestMove(*match));
        if (HasFatalFailure()) return;
    }
    const bool hostWon = match->Outcome()->Winner == UnitType::Black;
    ExpectResult("noMovesLeft", hostWon ? 1 : 2, hostWon ? 1050 : 950, hostWon ? 950 : 1050);
    host.Send(Raise(20, MatchReferee::EncodeMove({"1,1", {{{1, 1}, {2, 2}, ""}}})));
    auto refused = host.Expect("eventRefused");
    ASSERT_TRUE(refused);
    EXPECT_EQ((*refused)["reason"], "notRunning");
}

TEST_F(RefereedMatchTest, TheServersClockEndsATurnNobodyPlays) {
    StartMatch();
    Play(match->LegalMoves().front());  // White (the guest) to move; it never does
    EXPECT_FALSE(host.Expect("matchResult", 3000ms));
    ExpectResult("timeUp", 1, 1050, 950, 3000ms);
}

TEST_F(RefereedMatchTest, LeavingToAvoidALossLosesTheStake) {
    StartMatch();
    Play(match->LegalMoves().front());
    guest.Send({{"op", "leaveRoom"}});
    ExpectResult("resigned", 1, 1050, 950);
}

TEST_F(RefereedMatchTest, ADroppedPlayerWhoDoesNotComeBackLosesAsOpponentLeft) {
    StartMatch();
    guest.Break();
    auto result = host.Expect("matchResult", 4000ms);
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)["reason"], "opponentLeft");
    EXPECT_EQ((*result)["winner"], 1);
    EXPECT_EQ((*result)["balances"][hostAccount.Id], 1050);
}

TEST_F(RefereedMatchTest, AResignationPaysTheOpponentAndLeavesNothingToPlay) {
    StartMatch();
    Play(match->LegalMoves().front());
    guest.Send(Raise(26));
    auto resigned = host.Expect("event");
    ASSERT_TRUE(resigned);
    EXPECT_EQ((*resigned)["code"], 26);
    ExpectResult("resigned", 1, 1050, 950);
    host.Send(Raise(20, MatchReferee::EncodeMove(match->LegalMoves().front())));
    auto refused = host.Expect("eventRefused");
    ASSERT_TRUE(refused);
    EXPECT_EQ((*refused)["reason"], "notRunning");
}

// An offer, a refused answer of the wrong player, the answer, then each half back.
TEST_F(RefereedMatchTest, AnAcceptedDrawOfferEndsDrawnWithEachHalfBack) {
    StartMatch();
    Play(match->LegalMoves().front());
    host.Send(Raise(27));
    auto offered = guest.Expect("event");
    ASSERT_TRUE(offered);
    EXPECT_EQ((*offered)["code"], 27);
    host.Send(Raise(28));  // the offer is not the host's to accept
    auto refused = host.Expect("eventRefused");
    ASSERT_TRUE(refused);
    EXPECT_EQ((*refused)["reason"], "noDrawOffer");
    guest.Send(Raise(28));
    auto accepted = host.Expect("event");
    ASSERT_TRUE(accepted);
    EXPECT_EQ((*accepted)["code"], 28);
    ExpectResult("drawAgreed", 0, 1000, 1000);
}

TEST_F(RefereedMatchTest, RepeatedRefusedMovesLoseTheMatch) {
    StartMatch();
    const std::string text = MatchReferee::EncodeMove(match->LegalMoves().front());
    for (int i = 0; i < 4; ++i) guest.Send(Raise(20, text));
    ExpectResult("refusals", 1, 1050, 950);
}

}  // namespace

namespace {

// Without --memory-coins the stakes move through the server's own wallet.
class WalletRefereedMatchTest : public ::testing::Test {
protected:
    TempFolder folder;
    ServerProcess server{folder.Path(), {"--realtime-rate", "100000"}};
    RawClient host{server.Port()}, guest{server.Port()};
};

TEST_F(WalletRefereedMatchTest, TheWalletHoldsBothHalvesAndPaysTheWholeStakeToTheOneWhoStays) {
    const Account hostAccount = LogIn(server.Port(), "wallet-host"), guestAccount = LogIn(server.Port(), "wallet-guest");
    host.Enter(hostAccount);
    guest.Enter(guestAccount);
    host.Send(TwoSeatRoom("bench", "american"));
    ASSERT_TRUE(host.Expect("joinedRoom"));
    guest.Send(JoinRandom("bench", "american"));
    ASSERT_TRUE(guest.Expect("joinedRoom"));
    host.Send({{"op", "raiseEvent"}, {"code", 103}, {"content", MatchReferee::EncodeColourDraw({1, 0})}});
    ASSERT_TRUE(guest.Expect("event"));  // the colours
    auto started = host.Expect("matchStarted");
    ASSERT_TRUE(started);
    const std::int64_t hostAfterHold = (*started)["balances"][hostAccount.Id];
    const std::int64_t guestAfterHold = (*started)["balances"][guestAccount.Id];
    EXPECT_EQ(hostAfterHold, guestAfterHold);  // both new accounts, both paid 50
    host.Send({{"op", "raiseEvent"}, {"code", 11}});
    // The start reaches the guest before it leaves: leaving earlier calls the match off.
    ASSERT_TRUE(guest.Expect("event"));  // the start
    guest.Send({{"op", "leaveRoom"}});
    for (RawClient* client : {&host, &guest}) {
        auto result = client->Expect("matchResult");
        ASSERT_TRUE(result);
        EXPECT_EQ((*result)["reason"], "resigned");
        EXPECT_EQ((*result)["coinsMoved"], 100);
        EXPECT_EQ((*result)["balances"][hostAccount.Id], hostAfterHold + 100);
        EXPECT_EQ((*result)["balances"][guestAccount.Id], guestAfterHold);
    }
    // The match rated both in its variant: the rating's own leaderboard ranks the winner
    // above 1500 and the loser below, and leaves out an account that was never rated.
    const Account unrated = LogIn(server.Port(), "wallet-unrated");
    const Reply board = Send(server.Port(), http::verb::get, "/v1/leaderboards/Rating_american?profile=display_name",
                             "", unrated.Ticket);
    ASSERT_EQ(board.Status, 200) << board.Raw;
    const json& entries = board.Body["entries"];
    ASSERT_EQ(entries.size(), 2u) << board.Raw;
    EXPECT_EQ(entries[0]["account_id"], hostAccount.Id);
    EXPECT_GT(entries[0]["value"].get<int>(), 1500);
    EXPECT_EQ(entries[1]["account_id"], guestAccount.Id);
    EXPECT_LT(entries[1]["value"].get<int>(), 1500);
    // And the winner's game reads it back with its own statistics.
    const Reply account = Send(server.Port(), http::verb::get,
                               "/v1/accounts/" + hostAccount.Id + "?statistics=true", "", hostAccount.Ticket);
    ASSERT_EQ(account.Status, 200) << account.Raw;
    EXPECT_NE(account.Raw.find("Rating_american"), std::string::npos) << account.Raw;
}

}  // namespace

namespace {

// A drawn match on the server's wallet: both halves come back as ledger rows of the match.
TEST_F(WalletRefereedMatchTest, AnAgreedDrawGivesEachPlayerItsHalfBackInTheLedger) {
    const Account hostAccount = LogIn(server.Port(), "draw-host"),
                  guestAccount = LogIn(server.Port(), "draw-guest");
    host.Enter(hostAccount);
    guest.Enter(guestAccount);
    host.Send(TwoSeatRoom("bench", "american"));
    ASSERT_TRUE(host.Expect("joinedRoom"));
    guest.Send(JoinRandom("bench", "american"));
    ASSERT_TRUE(guest.Expect("joinedRoom"));
    host.Send(
        {{"op", "raiseEvent"}, {"code", 103}, {"content", MatchReferee::EncodeColourDraw({1, 0})}});
    auto started = host.Expect("matchStarted");
    ASSERT_TRUE(started);
    const std::int64_t before = (*started)["balances"][hostAccount.Id].get<std::int64_t>() + 50;
    host.Send({{"op", "raiseEvent"}, {"code", 11}});
    // Two players' requests have no order between them: the offer waits for the start it
    // needs, else it can overtake it and be refused.
    ASSERT_TRUE(guest.Expect("event"));  // the colours
    ASSERT_TRUE(guest.Expect("event"));  // the start
    guest.Send({{"op", "raiseEvent"}, {"code", 27}});
    ASSERT_TRUE(host.Expect("event"));
    host.Send({{"op", "raiseEvent"}, {"code", 28}});
    for (RawClient* client : {&host, &guest}) {
        auto result = client->Expect("matchResult");
        ASSERT_TRUE(result);
        EXPECT_EQ((*result)["reason"], "drawAgreed");
        EXPECT_EQ((*result)["winner"], 0);
        EXPECT_EQ((*result)["balances"][hostAccount.Id], before);
        EXPECT_EQ((*result)["balances"][guestAccount.Id], before);
    }
    for (const char* device : {"draw-host", "draw-guest"}) {
        SCOPED_TRACE(device);
        Reply login = Send(server.Port(), http::verb::post, "/v1/login/device",
                           json{{"device_id", device}}.dump());
        ASSERT_EQ(login.Status, 200);
        Reply wallet = Send(server.Port(), http::verb::get, "/v1/wallet", "",
                            login.Body["session_ticket"].get<std::string>());
        ASSERT_EQ(wallet.Status, 200);
        EXPECT_EQ(wallet.Body["balance"], before);
        const json& last = wallet.Body["entries"][0];  // the newest first
        EXPECT_EQ(last["cause"], "match_draw");
        EXPECT_EQ(last["change"], 50);
        EXPECT_EQ(last["reference"], (*started)["matchId"]);
    }
}

}  // namespace
