#pragma once
// The wire form of a move request between the two devices of an online match (event 20),
// on this match's pieces and squares. The text itself is written and read by the shared
// match_rules/referee/match_wire.h, as the server's referee reads it.
#include <cstddef>
#include <string>

#include "match/i_checker_board.h"
#include "match_rules/referee/match_wire.h"
#include "match/i_game_handler.h"
#include "match/move_request.h"

namespace Game::MoveUtils {

inline constexpr std::size_t MAX_ENCODED_MOVE_LENGTH = MatchReferee::MAX_ENCODED_MOVE_LENGTH;
inline constexpr std::size_t MAX_ENCODED_STEPS = MatchReferee::MAX_ENCODED_STEPS;

// The request as text: unitId = the moving piece's Id, then one entry per step in playing
// order with its start and end coordinates and the captured piece's Id ("" for none).
std::string GetEncodedMoveRequest(const MoveRequest& request);

// The text comes from the other device and is not trusted: it is turned into a request on
// this device's own pieces and squares, or refused (null, with the reason in `error` when
// given) when it is oversized, not JSON of the shape above, names a piece that this match
// does not have, or a square off the board. A missing "moves" array gives a request without
// steps (which no game handler accepts); a missing or empty destroyUnitId means no capture.
MoveRequestPtr GetMoveRequestFromEncodedString(const std::string& text,
                                               const IGameHandler& gameHandler,
                                               const ICheckerBoard& checkerBoard,
                                               std::string* error = nullptr);

}  // namespace Game::MoveUtils
