#pragma once
// Moves written as the variant's players write them: the square names of its rulebook and
// its signs for a step and a capture.
#include <cstdint>
#include <span>
#include <string>

#include "rules/vec_int.h"

// How a variant names its playable squares. The side that moves first sits at the bottom
// of the board model (y = 0).
enum class SquareNumbering : std::int32_t {
    // 1 at the leftmost playable square of the top row, left to right, row by row down
    // (FMJD rules 2.6, FID 2.4): 1..32, 1..50, 1..72.
    FromTopLeft = 0,
    // The same numbers seen from the other side of the board: 1 at the first mover's
    // bottom-right square, counting right to left and upwards (WCDF 1.5, FPD art. 3).
    FromBottomRight = 1,
    // Files a.. from the first mover's left, ranks 1.. from its side ("c3").
    Algebraic = 2,
};

struct NotationRules {
    SquareNumbering squares = SquareNumbering::FromTopLeft;
    char step = '-';
    char capture = 'x';
    // Every landing square of a multiple capture; otherwise only its start and end.
    bool fullCapturePath = false;
    std::string source;  // the rulebook article
};

// The name of the playable square c on a board of `size`, or "?" off the board or on a
// square that is never played.
std::string SquareName(const NotationRules& notation, int size, bool isBlackCorners, VecInt c);

// `path` is the moving piece's start square then each landing square in order; a capture
// joins with its capture sign ("26x37x48" or "26x48"), a step with its step sign.
std::string MoveText(const NotationRules& notation, int size, bool isBlackCorners,
                     std::span<const VecInt> path, bool capture);
