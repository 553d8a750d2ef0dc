#pragma once
// Playing a refereed match from the test's side: the test keeps a match of its own to choose
// the moves and to check what the other player is relayed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "match_rules/match.h"
#include "match_rules/referee/match_wire.h"
#include "realtime_fixture.h"

namespace RealtimeTests {

// A client's event for the room (the match's events are read by the referee).
inline json Raise(int code, json content = nullptr) {
    return {{"op", "raiseEvent"}, {"code", code}, {"content", std::move(content)}};
}

// The side to move plays; the other must receive exactly that move.
inline void PlayRefereed(MatchRules::Match& match, RawClient& black, RawClient& white,
                         const MatchRules::WireMove& move) {
    RawClient& mover = match.SideToMove() == UnitType::Black ? black : white;
    RawClient& other = &mover == &black ? white : black;
    const std::string text = MatchReferee::EncodeMove(move);
    mover.Send(Raise(20, text));
    auto event = other.Expect("event");
    ASSERT_TRUE(event);
    EXPECT_EQ((*event)["content"], text);
    ASSERT_TRUE(match.Play(match.SideToMove(), move, MatchRules::Clock::now()).Accepted());
}

// The reply that leaves the other side the fewest moves, so a match ends soon.
inline MatchRules::WireMove QuickestMove(const MatchRules::Match& match) {
    const auto legal = match.LegalMoves();
    std::size_t best = 0, fewest = SIZE_MAX;
    for (std::size_t i = 0; i < legal.size(); ++i) {
        MatchRules::Match trial = match;
        trial.Play(trial.SideToMove(), legal[i], MatchRules::Clock::now());
        const std::size_t replies = trial.Running() ? trial.LegalMoves().size() : 0;
        if (replies < fewest) best = i, fewest = replies;
    }
    return legal[best];
}

}  // namespace RealtimeTests
