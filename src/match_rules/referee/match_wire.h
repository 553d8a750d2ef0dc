#pragma once
// The wire form of what the two devices of an online match send each other and the referee
// reads: a move (event 20) and the colour draw (event 103), written and read once here for
// the game, the server and the game's in-process hub.
//
// A move: {"unitId":"..","moves":[{"startCoordinate":{"x":..,"y":..},
// "endCoordinate":{"x":..,"y":..},"destroyUnitId":".."}, ...]}, compact, one text per whole
// move, members in that order (a reader takes any order and ignores other members).
// The draw: {"_realtimeId":..,"_unitType":..}: the actor the colour is meant for, and the
// colour (0 Black, 1 White).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "match_rules/match.h"

namespace MatchReferee {

// What a received move text may hold at most; anything longer is refused unread.
inline constexpr std::size_t MAX_ENCODED_MOVE_LENGTH = 16 * 1024;
// Steps of one move at most (a capture sequence cannot take more pieces than a side has).
inline constexpr std::size_t MAX_ENCODED_STEPS = 64;

std::string EncodeMove(const MatchRules::WireMove& move);
// None, with the reason in `error` when given, for a text that is oversized or not of the
// shape above. A missing "moves" array gives a move without steps; a missing, null or empty
// destroyUnitId means no capture.
std::optional<MatchRules::WireMove> DecodeMove(const std::string& text, std::string* error = nullptr);

struct ColourDraw {
    std::int32_t RealtimeId = 0;
    std::int32_t UnitType = 0;
};
std::string EncodeColourDraw(const ColourDraw& draw);
// A missing member reads as 0; a text that is not such an object gives nothing.
std::optional<ColourDraw> DecodeColourDraw(const std::string& text);

}  // namespace MatchReferee
