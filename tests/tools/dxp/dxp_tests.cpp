// DXP as an Initiator plays it against this engine: the game request accepted or refused
// with the right code, moves both ways in the protocol's fields (its White is our Black),
// a game played out to its GAMEEND, and the ending of a game by either side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dxp_session.h"
#include "rules/asset/rules_asset.h"

namespace {

const Search::Variant& International() {
    static const Search::Variant v(*Rules::Default().Find("international"));
    return v;
}

Search::Limits Quick() {
    Search::Limits limits;
    limits.maxNodes = 3000;
    return limits;
}

// GAMEREQ: the Follower's colour, no clock, no move limit, the start or a position.
std::string Request(char followerColour, const std::string& position = "") {
    std::string m = "R01" + std::string("tester") + std::string(26, ' ') + followerColour + "000000";
    m += position.empty() ? "A" : "B" + position;
    return m;
}

// The legal move a MOVE message names, in the session's position before it.
Search::Move Named(const Search::Variant& v, const Search::Position& p, const std::string& m) {
    Search::MoveList moves;
    Search::GenerateMoves(v, p, moves);
    for (const Search::Move& candidate : moves) {
        if (Dxp::MoveMessage(v, candidate, 0).substr(5) == m.substr(5)) return candidate;
    }
    ADD_FAILURE() << m << " names no legal move of " << Search::ToFen(v, p);
    return moves.front();
}

TEST(Dxp, AFollowerThatMovesFirstAcceptsAndMovesAtOnce) {
    Dxp::Session session(International(), Quick());
    const std::vector<std::string> out = session.Receive(Request('W'));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], "Adraughts" + std::string(24, ' ') + "0");
    ASSERT_EQ(out[1].size(), 11u) << out[1];
    EXPECT_EQ(out[1][0], 'M');
    // White (our Black) opens from the high squares.
    EXPECT_GE(std::stoi(out[1].substr(5, 2)), 31) << out[1];
    EXPECT_EQ(session.Position().toMove, Search::White);
}

TEST(Dxp, ARequestItCannotPlayIsRefusedWithItsCode) {
    Dxp::Session session(International(), Quick());
    EXPECT_EQ(session.Receive("R02" + std::string(40, ' ')).front().back(), '1');  // another version
    // A position without a move for the side to move.
    const std::string noMoves = "W" + std::string(50, 'e');
    EXPECT_EQ(session.Receive(Request('W', noMoves)).front().back(), '2');
    EXPECT_EQ(session.Receive(Request('W', "W" + std::string(49, 'e') + "q")).front().back(), '2');
    EXPECT_FALSE(session.Playing());
}

TEST(Dxp, AGameIsPlayedOutToItsEndAndTheEndIsConfirmed) {
    // The engine as Black against itself as the Initiator's White, through the messages.
    const Search::Variant& v = International();
    Dxp::Session follower(v, Quick());
    Search::Engine initiator(v, 16);
    std::vector<std::string> out = follower.Receive(Request('Z'));
    ASSERT_EQ(out.size(), 1u) << "Black waits for White's move";
    Search::Position p = Search::StartPosition(v);
    Search::GameHistory history;
    history.Add(p);
    int moves = 0;
    for (; moves < 400 && follower.Playing(); ++moves) {
        const std::vector<std::uint64_t>& seen = history.Hashes();
        const Search::Result mine = initiator.Think(p, Quick(), {seen.begin(), seen.end() - 1});
        if (!mine.hasMove) break;
        p = Search::Play(v, p, mine.best);
        history.Add(p);
        out = follower.Receive(Dxp::MoveMessage(v, mine.best, 1));
        ASSERT_EQ(out.size(), 1u);
        if (out[0] == "E10") break;  // Black has no move left
        ASSERT_EQ(out[0][0], 'M') << out[0];
        const Search::Move reply = Named(v, p, out[0]);
        p = Search::Play(v, p, reply);
        history.Add(p);
        ASSERT_EQ(follower.Position().hash, p.hash) << "the follower's board went its own way";
    }
    if (follower.Playing()) {
        // Still going (a drawn ending, say): the Initiator ends it and the end is confirmed.
        EXPECT_EQ(follower.Receive("E20"), std::vector<std::string>{"E00"});
    }
    EXPECT_FALSE(follower.Playing());
    EXPECT_GT(moves, 10);
}

TEST(Dxp, AnIllegalMoveOrATakeBackRequestIsAnsweredAsTheProtocolAllows) {
    Dxp::Session session(International(), Quick());
    session.Receive(Request('Z'));
    EXPECT_EQ(session.Receive("B001W"), std::vector<std::string>{"K1"});
    EXPECT_EQ(session.Receive("M00011923" "00"), std::vector<std::string>{"E00"}) << "19-23 is Black's, not White's";
    EXPECT_FALSE(session.Playing());
    // A GAMEEND that asks to stop for good is confirmed and ends the session.
    session.Receive(Request('Z'));
    EXPECT_EQ(session.Receive("E01"), std::vector<std::string>{"E00"});
    EXPECT_TRUE(session.Finished());
}

}  // namespace
