#pragma once
// The positions of one material balance, numbered densely. Every table is kept with Black
// to move: a position with White to move is the same ending turned half a turn with the
// colours swapped, which halves what is stored.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "search/position.h"
#include "search/variant.h"

namespace Endgame {

// Men and kings of the side to move, then of its opponent.
struct Material {
    int ownMen = 0, ownKings = 0, otherMen = 0, otherKings = 0;

    int Pieces() const { return ownMen + ownKings + otherMen + otherKings; }
    int Men() const { return ownMen + otherMen; }
    // The same ending seen from the opponent's side.
    Material Mirror() const { return {otherMen, otherKings, ownMen, ownKings}; }
    // "KK-K", "MK-M": the side to move first, K a king and M a man.
    std::string Name() const;
    bool operator==(const Material&) const = default;
};

// Every material with from 2 to maxPieces pieces, each side at least one, in an order where
// whatever a capture or a crowning leads to comes earlier (fewer pieces, then fewer men).
std::vector<Material> MaterialsUpTo(int maxPieces);

// The variant's half-turn and the numbering of positions of each material.
class Indexer {
public:
    explicit Indexer(const Search::Variant& variant);

    const Search::Variant& Variant() const { return _v; }
    // The board turned half a turn, colours swapped, the other side to move. Positions made
    // here carry no hash: the tables never need one.
    Search::Position Flip(const Search::Position& p) const;
    // The position's material and number, Black to move (flip a White-to-move one first).
    Material MaterialOf(const Search::Position& p) const;
    std::uint64_t Index(const Material& m, const Search::Position& p) const;
    std::uint64_t Size(const Material& m) const;
    // The position of a number below Size(m), Black to move; false for
    // the few numbers where men of both sides would share a square.
    bool Decode(const Material& m, std::uint64_t index, Search::Position& out) const;

private:
    std::uint64_t Group(Search::Bits set, Search::Bits allowed, Search::Bits taken) const;
    Search::Bits Ungroup(std::uint64_t index, int count, Search::Bits allowed,
                         Search::Bits taken) const;
    std::uint64_t Choose(int n, int k) const;

    Search::Variant _v;  // a copy: a table outlives the variant it was opened with
    std::array<std::uint8_t, Search::kMaxSquares> _flip{};
    Search::Bits _ownMenSquares = 0, _otherMenSquares = 0;
    std::vector<std::vector<std::uint64_t>> _choose;
};

}  // namespace Endgame
