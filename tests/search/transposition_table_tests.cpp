// The transposition table: what a store replaces in a full bucket, and that nothing stored by
// an earlier search is read by the next one, however many searches come round.
#include <gtest/gtest.h>

#include "search/transposition_table.h"

namespace {

using Table = Search::TranspositionTable;

// Hashes that share bucket 5 of a 16-entry table (4 buckets of 4), told apart by the high half.
std::uint64_t InBucket(std::uint32_t position) {
    return (std::uint64_t{position} << 32) | 5;
}

void Store(Table& t, std::uint64_t hash, int depth, int score = 0) {
    t.Store(hash, depth, score, Table::kExact, 1, 2, 3);
}

TEST(TranspositionTable, AStoreReplacesItsOwnEntryThenAFreeOneThenTheShallowest) {
    Table t(4);
    t.NewSearch();
    const int depths[] = {7, 3, 9, 5};
    for (std::uint32_t i = 0; i < 4; ++i) Store(t, InBucket(i + 1), depths[i]);
    for (std::uint32_t i = 0; i < 4; ++i) {
        ASSERT_NE(t.Probe(InBucket(i + 1)), nullptr) << "four entries fit in a bucket";
    }
    // The position's own entry, even at a smaller depth.
    Store(t, InBucket(3), 2, 77);
    ASSERT_NE(t.Probe(InBucket(3)), nullptr);
    EXPECT_EQ(t.Probe(InBucket(3))->depth, 2);
    EXPECT_EQ(t.Probe(InBucket(3))->score, 77);
    // A new position takes the shallowest slot (now position 3's, depth 2).
    Store(t, InBucket(9), 4);
    EXPECT_EQ(t.Probe(InBucket(3)), nullptr);
    for (std::uint32_t kept : {1u, 2u, 4u, 9u}) EXPECT_NE(t.Probe(InBucket(kept)), nullptr) << kept;
    // Another bucket is untouched.
    EXPECT_EQ(t.Probe(InBucket(1) + 1), nullptr);
}

TEST(TranspositionTable, EntriesOfAnEarlierSearchAreNeverReadAndGoFirst) {
    Table t(4);
    t.NewSearch();
    for (std::uint32_t i = 1; i <= 4; ++i) Store(t, InBucket(i), 20);
    t.NewSearch();
    for (std::uint32_t i = 1; i <= 4; ++i) EXPECT_EQ(t.Probe(InBucket(i)), nullptr) << i;
    // Deep old entries give way before this search's shallow ones.
    Store(t, InBucket(10), 1);
    Store(t, InBucket(11), 1);
    Store(t, InBucket(12), 1);
    Store(t, InBucket(13), 1);
    for (std::uint32_t i = 10; i <= 13; ++i) EXPECT_NE(t.Probe(InBucket(i)), nullptr) << i;
}

TEST(TranspositionTable, AGenerationThatComesRoundAgainFindsNothingOld) {
    Table t(4);
    t.NewSearch();
    Store(t, InBucket(1), 5);
    // 6-bit generations: 64 searches later the same number would come back.
    for (int i = 0; i < 64; ++i) t.NewSearch();
    EXPECT_EQ(t.Probe(InBucket(1)), nullptr);
    for (int i = 0; i < 200; ++i) {
        t.NewSearch();
        Store(t, InBucket(2), 5);
        ASSERT_NE(t.Probe(InBucket(2)), nullptr);
    }
}

TEST(TranspositionTable, AKeptTableReadsEarlierSearchesAndLetsTheOldestShallowGoFirst) {
    Table t(4);
    t.NewSearch(true);
    Store(t, InBucket(1), 9);  // deep but two searches old when the bucket fills
    Store(t, InBucket(2), 3);
    t.NewSearch(true);
    Store(t, InBucket(3), 12);
    t.NewSearch(true);
    for (std::uint32_t i = 1; i <= 3; ++i) EXPECT_NE(t.Probe(InBucket(i)), nullptr) << i;
    Store(t, InBucket(4), 2);
    // Full: depth less eight a search of age. 1: 9-16, 2: 3-16, 3: 12-8, 4: 2.
    Store(t, InBucket(5), 1);
    EXPECT_EQ(t.Probe(InBucket(2)), nullptr);
    Store(t, InBucket(6), 1);
    EXPECT_EQ(t.Probe(InBucket(1)), nullptr);
    for (std::uint32_t kept : {3u, 4u, 5u, 6u}) EXPECT_NE(t.Probe(InBucket(kept)), nullptr) << kept;
    // The same table searched without keeping sees none of it.
    t.NewSearch(false);
    for (std::uint32_t i = 1; i <= 6; ++i) EXPECT_EQ(t.Probe(InBucket(i)), nullptr) << i;
}

TEST(TranspositionTable, ScoresAndDepthsComeBackAsStored) {
    Table t(10);
    t.NewSearch();
    t.Store(0xABCDEF0123456789ull, 64, -99871, Table::kUpper, 17, 33, 0xDEADBEEF);
    const Table::Entry* e = t.Probe(0xABCDEF0123456789ull);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->depth, 64);
    EXPECT_EQ(e->score, -99871);
    EXPECT_EQ(e->bound(), Table::kUpper);
    EXPECT_EQ(e->from, 17);
    EXPECT_EQ(e->to, 33);
    EXPECT_EQ(e->takenKey, 0xDEADBEEFu);
}

}  // namespace
