#pragma once
// The interfaces through which the match engine, the players, the board view and the match
// screen refer to one another.
//
// Holding rule: everything that lives in the scene tree (squares, pieces, board, players,
// game handler, timer, progress displays) is held through Engine::Handle<Interface>, a weak
// reference that reads as empty once the object is destroyed, so a scene left in the middle
// of a move cannot leave dangling pointers behind. Identity comparisons use the handles'
// targets. Only the turn adapters, plain objects owned by their players, are shared pointers.
#include "match/array_2d.h"
#include "match/i_box.h"
#include "match/i_checker_board.h"
#include "match/i_game_handler.h"
#include "match/i_player.h"
#include "match/i_progress_bar.h"
#include "match/i_scene_object.h"
#include "match/i_timer.h"
#include "match/i_turn_adapter.h"
#include "match/i_unit.h"
#include "match/i_unit_factory.h"
#include "match/match_records.h"
#include "match/unit_finder.h"
