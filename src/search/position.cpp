/*
 * Plays moves on copied positions and turns positions and moves into text, with positions read
 * back too. Play lets PlayUnhashed build the new board, then updates the hash by XORing keys out
 * and in, so the position passed in must already carry a correct hash. StartPosition and FromFen
 * fill the piece sets first and call ComputeHash last, which gives the value that Play then
 * carries forward. Both ways of hashing draw on one constant key table.
 */
#include "search/position.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "rules/start_position.h"

namespace Search {

namespace {

struct Keys {
    std::array<std::array<std::uint64_t, 4>, kMaxSquares> square{};  // [side * 2 + king]
    std::uint64_t whiteToMove = 0;
    constexpr Keys() {
        // The draw order fixes each key: 80 indices times 4 kinds, then one for the turn, 321 in
        // all. Reordering the loops or changing kMaxSquares therefore changes hash values. Gap
        // indices get keys too, so a square index needs no remapping.
        std::uint64_t state = 0x9E3779B97F4A7C15ull;
        auto next = [&state] {  // splitmix64
            std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            return z ^ (z >> 31);
        };
        for (auto& kinds : square) {
            for (auto& key : kinds) key = next();
        }
        whiteToMove = next();
    }
};

// Made at compile time: a function-local static would cost a guard test on every move.
constexpr Keys kKeys{};

const Keys& TheKeys() {
    return kKeys;
}

// The kind index is 0 for a black pawn, 1 for a black king, 2 for a white pawn and 3 for a white
// king.
std::uint64_t Key(int square, Side side, bool king) {
    return TheKeys().square[static_cast<std::size_t>(square)][static_cast<std::size_t>(side * 2 + king)];
}

}  // namespace

// Compares only the filled entries, since the rest hold indeterminate values; a quiet step still
// has path[0]. Two captures that take the same pieces in a different order are unequal here,
// although SameEffect accepts them.
bool Move::operator==(const Move& other) const {
    return from == other.from && count == other.count && to == other.to &&
           std::equal(path.begin(), path.begin() + std::max<int>(count, 1), other.path.begin()) &&
           std::equal(taken.begin(), taken.begin() + count, other.taken.begin());
}

Position PlayUnhashed(const Variant& variant, const Position& position, const Move& move) {
    Position next = position;
    const Side side = position.toMove;
    const bool king = Has(position.kings, move.from);
    // The start square is cleared before the final one is set, so a capture chain that ends where
    // it began keeps its piece.
    next.pieces[side] &= ~Bit(move.from);
    next.pieces[Opponent(side)] &= ~move.captured;
    next.kings &= ~(move.captured | Bit(move.from));
    next.pieces[side] |= Bit(move.to);
    // Only the final square counts: a pawn that merely crosses its far row during a chain stays a
    // pawn.
    if (king || Has(variant.PromotionRow(side), move.to)) next.kings |= Bit(move.to);
    next.toMove = Opponent(side);
    return next;
}

Position Play(const Variant& variant, const Position& position, const Move& move) {
    Position next = PlayUnhashed(variant, position, move);
    const Side side = position.toMove;
    // The kinds of the mover and of the taken pieces are read from the old position, because next
    // has already dropped them. The landing key reads next.kings instead, so a pawn crowned by
    // this move leaves under its pawn key and arrives under its king key.
    next.hash ^= Key(move.from, side, Has(position.kings, move.from));
    for (Bits taken = move.captured; taken != 0;) {
        const int square = PopLowest(taken);
        next.hash ^= Key(square, Opponent(side), Has(position.kings, square));
    }
    next.hash ^= Key(move.to, side, Has(next.kings, move.to));
    next.hash ^= TheKeys().whiteToMove;
    return next;
}

Position StartPosition(const Variant& variant) {
    Position position;
    for (const StartPiece& piece : ::StartPosition(variant.Rule())) {
        position.pieces[ToSide(piece.UnitType)] |= Bit(variant.SquareAt(piece.Coordinate));
    }
    position.hash = ComputeHash(position);
    return position;
}

// XOR does not depend on order, so the same pieces and side to move give the same hash whichever
// moves led there.
std::uint64_t ComputeHash(const Position& position) {
    std::uint64_t hash = position.toMove == White ? TheKeys().whiteToMove : 0;
    for (Side side : {Black, White}) {
        for (Bits set = position.pieces[side]; set != 0;) {
            const int square = PopLowest(set);
            hash ^= Key(square, side, Has(position.kings, square));
        }
    }
    return hash;
}

std::string MoveText(const Variant& v, const Move& move) {
    std::string text = std::to_string(v.Number(move.from));
    if (!move.IsCapture()) {
        text += '-';
        text += std::to_string(v.Number(move.to));
        return text;
    }
    // A capture names the landing squares, not the pieces taken.
    for (int i = 0; i < move.count; ++i) {
        text += 'x';
        text += std::to_string(v.Number(move.path[static_cast<std::size_t>(i)]));
    }
    return text;
}

std::string ToFen(const Variant& v, const Position& position) {
    std::string fen = position.toMove == Black ? "B" : "W";
    for (Side side : {White, Black}) {
        // The letter is written even for a side without pieces, as in "B:W:B12", and FromFen reads
        // that back as an empty list.
        fen += side == White ? ":W" : ":B";
        bool first = true;
        for (Bits set = position.pieces[side]; set != 0;) {
            const int square = PopLowest(set);
            if (!first) fen += ",";
            first = false;
            if (Has(position.kings, square)) fen += "K";
            fen += std::to_string(v.Number(square));
        }
    }
    return fen;
}

Position FromFen(const Variant& variant, const std::string& fen) {
    auto fail = [&](const std::string& why) {
        return std::invalid_argument("bad position '" + fen + "': " + why);
    };
    std::vector<std::string> fields;
    std::stringstream stream(fen);
    for (std::string field; std::getline(stream, field, ':');) fields.push_back(field);
    if (fields.empty() || (fields[0] != "B" && fields[0] != "W")) {
        throw fail("expected the side to move, B or W, first");
    }
    Position position;
    position.toMove = fields[0] == "B" ? Black : White;
    // The loop may run zero times: "B" alone gives an empty board with Black to move. Several
    // lists for one side add up.
    for (std::size_t i = 1; i < fields.size(); ++i) {
        const std::string& field = fields[i];
        if (field.empty() || (field[0] != 'W' && field[0] != 'B')) {
            throw fail("each piece list starts with W or B");
        }
        const Side side = field[0] == 'B' ? Black : White;
        std::stringstream list(field.substr(1));
        for (std::string item; std::getline(list, item, ',');) {
            if (item.empty()) continue;
            const bool king = item[0] == 'K';
            const std::string digits = king ? item.substr(1) : item;
            // The three-digit limit keeps std::stoi within range. Leading zeros count towards it:
            // "018" is read as 18, "0018" is refused.
            if (digits.empty() || !std::all_of(digits.begin(), digits.end(), ::isdigit) ||
                digits.size() > 3) {
                throw fail("'" + item + "' is not a square number");
            }
            const int number = std::stoi(digits);
            if (number < 1 || number > variant.SquareCount()) {
                throw fail("square " + digits + " is not on the board (1 to " +
                           std::to_string(variant.SquareCount()) + ")");
            }
            const int square = variant.SquareOfNumber(number);
            // Occupied covers both sides, so a square listed once for White and once for Black is
            // refused as well.
            if (Has(position.Occupied(), square)) throw fail("square " + digits + " given twice");
            position.pieces[side] |= Bit(square);
            if (king) position.kings |= Bit(square);
        }
    }
    position.hash = ComputeHash(position);
    return position;
}

}  // namespace Search
