#pragma once
// The records the match engine, the players and the network layer pass around.
#include "match/match_states.h"
#include "match/move.h"
#include "match/move_request.h"
