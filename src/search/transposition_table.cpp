#include "search/transposition_table.h"

#include <algorithm>

namespace Search {

TranspositionTable::TranspositionTable(int bits)
    : _buckets(std::size_t{1} << std::max(bits - 2, 0)), _mask(_buckets.size() - 1) {}

void TranspositionTable::NewSearch(bool keep) {
    _keep = keep;
    if (++_generation == kGenerations) _generation = 0;
    // A search that reads only its own entries must not take one stored 64 searches ago
    // for one of them.
    if (_generation == 0 && !keep) std::fill(_buckets.begin(), _buckets.end(), Bucket{});
}

const TranspositionTable::Entry* TranspositionTable::Probe(std::uint64_t hash) const {
    const auto check = static_cast<std::uint32_t>(hash >> 32);
    for (const Entry& e : _buckets[hash & _mask].entries) {
        if (e.check == check && Readable(e)) return &e;
    }
    return nullptr;
}

void TranspositionTable::Store(std::uint64_t hash, int depth, int score, Bound bound,
                               std::uint8_t from, std::uint8_t to, std::uint32_t takenKey) {
    const auto check = static_cast<std::uint32_t>(hash >> 32);
    auto& entries = _buckets[hash & _mask].entries;
    Entry* slot = &entries[0];
    for (Entry& e : entries) {
        if (e.check == check && Readable(e)) {
            slot = &e;  // the position's own entry
            break;
        }
        if (Worth(e) < Worth(*slot)) slot = &e;
    }
    slot->check = check;
    slot->score = score;
    slot->takenKey = takenKey;
    slot->depth = static_cast<std::int8_t>(std::clamp(depth, -128, 127));
    slot->flags = static_cast<std::uint8_t>(bound | (_generation << 2));
    slot->from = from;
    slot->to = to;
}

}  // namespace Search
