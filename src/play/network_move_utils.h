#pragma once
// The wire form of a move request between the two devices of an online match (event 20):
// compact JSON, {"unitId":"..","moves":[{"startCoordinate":{"x":..,"y":..},
// "endCoordinate":{"x":..,"y":..},"destroyUnitId":".."}, ...]}, one text per whole move.
#include <cstddef>
#include <string>

#include "match/i_checker_board.h"
#include "match/i_game_handler.h"
#include "match/move_request.h"

namespace Game::MoveUtils {

// What a received text may hold at most; anything longer is refused unread.
inline constexpr std::size_t MAX_ENCODED_MOVE_LENGTH = 16 * 1024;
// Steps of one move at most (a capture sequence cannot take more pieces than a side has).
inline constexpr std::size_t MAX_ENCODED_STEPS = 64;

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
