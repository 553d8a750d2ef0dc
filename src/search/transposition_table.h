#pragma once
// The engine's transposition table: buckets of four 16-byte entries, one cache line each.
// Each search has a generation. A store replaces the position's own entry, else an empty one,
// else the one worth least: shallow and old. By default a search reads only its own
// entries, so the same position and limits give the same answer whatever was searched
// before; a table that keeps them lets the next move's search start from the last one's.
#include <array>
#include <cstdint>
#include <vector>

namespace Search {

class TranspositionTable {
public:
    enum Bound : std::uint8_t { kNone = 0, kExact = 1, kLower = 2, kUpper = 3 };

    struct Entry {
        std::uint32_t check = 0;  // the hash's high half (the low bits chose the bucket)
        std::int32_t score = 0;
        std::uint32_t takenKey = 0;  // the best move: its squares and what it takes
        std::int8_t depth = 0;
        std::uint8_t flags = 0;  // the bound in the low 2 bits, the generation above
        std::uint8_t from = 0, to = 0;

        Bound bound() const { return static_cast<Bound>(flags & 3); }
    };

    // 2^bits entries (at least one bucket).
    explicit TranspositionTable(int bits);

    // keep: entries of earlier searches stay readable (and give way first).
    void NewSearch(bool keep = false);
    // The entry stored for hash, or nullptr.
    const Entry* Probe(std::uint64_t hash) const;
    void Store(std::uint64_t hash, int depth, int score, Bound bound, std::uint8_t from,
               std::uint8_t to, std::uint32_t takenKey);

private:
    struct alignas(64) Bucket {
        std::array<Entry, 4> entries;
    };
    static constexpr int kGenerations = 64;  // 6 bits

    // Searches since the entry was stored (0: this one).
    int Age(const Entry& e) const { return (_generation - (e.flags >> 2)) & (kGenerations - 1); }
    bool Readable(const Entry& e) const { return e.bound() != kNone && (_keep || Age(e) == 0); }
    // What an entry is worth keeping; the least worth is replaced.
    int Worth(const Entry& e) const { return Readable(e) ? e.depth - 8 * Age(e) : -1000; }

    std::vector<Bucket> _buckets;
    std::uint64_t _mask;
    int _generation = 0;
    bool _keep = false;
};

}  // namespace Search
