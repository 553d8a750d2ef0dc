// The search engine: sound choices, the same answer for the same seed and budget, and a stop
// from another thread that ends the search at once.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <future>
#include <thread>

#include "rules/asset/rules_asset.h"
#include "search/board_conversion.h"
#include "search/engine.h"

namespace {

// Each variant is built on its first request and kept for the rest of the run. The map holds
// pointers and nothing is erased, so a returned reference stays valid while other ids are added.
// The map has no lock, so call this from the test's own thread.
const Search::Variant& VariantOf(const char* id) {
    static std::map<std::string, std::unique_ptr<Search::Variant>> variants;
    auto& v = variants[id];
    if (!v) v = std::make_unique<Search::Variant>(*Rules::Default().Find(id));
    return *v;
}

}  // namespace

// Stepping from (2,2) to (3,3) puts the Black man next to the White man on (4,4) and leaves (2,2)
// empty behind it, so White can jump straight back. The man on (6,0) gives Black other moves.
TEST(Engine, DoesNotWalkAManIntoACaptureWhenASafeMoveExists) {
    const Search::Variant& v = VariantOf("american");
    BoardData board({8, 8});
    board.PlaceUnit({2, 2}, UnitType::Black);
    board.PlaceUnit({6, 0}, UnitType::Black);
    board.PlaceUnit({4, 4}, UnitType::White);
    board.PlaceUnit({7, 7}, UnitType::White);
    const Search::Position p = Search::FromBoard(v, board, UnitType::Black);
    Search::Engine engine(v, 16);
    // Two plies are just enough to see the step and the capture that answers it.
    for (int depth : {2, 4, 8}) {
        Search::Limits limits;
        limits.maxDepth = depth;
        const Search::Result result = engine.Think(p, limits);
        ASSERT_TRUE(result.hasMove);
        EXPECT_NE(result.best.to, v.SquareAt({3, 3})) << "depth " << depth;
    }
}

TEST(Engine, SeesTheWinOfALoneManAgainstAKing) {
    // Black king against one White man far from its crowning row: a won game.
    const Search::Variant& v = VariantOf("international");
    const Search::Position p = Search::FromFen(v, "B:W3:BK46");
    Search::Engine engine(v, 16);
    Search::Limits limits;
    limits.maxDepth = 12;
    const Search::Result result = engine.Think(p, limits);
    // Black is both to move and winning, so the win has to show as a clearly positive score.
    EXPECT_GT(result.last.score, 150);
}

TEST(Engine, GivesTheSameAnswerForTheSameSeedAndBudget) {
    const Search::Variant& v = VariantOf("international");
    const Search::Position p = Search::StartPosition(v);
    Search::Limits limits;
    // A budget in nodes, unlike one in time, ends the search at the same point on a fast or a slow
    // machine.
    limits.maxNodes = 60000;
    limits.noise = 30;
    limits.seed = 7;
    Search::Engine a(v, 16), b(v, 16);
    const Search::Result first = a.Think(p, limits);
    a.Think(Search::FromFen(v, "W:W20,K3:B31,32"), limits);  // a search in between changes nothing
    const Search::Result again = a.Think(p, limits);
    const Search::Result other = b.Think(p, limits);
    for (const Search::Result* r : {&again, &other}) {
        EXPECT_EQ(r->best, first.best);
        EXPECT_EQ(r->last.score, first.last.score);
        // Node counts are the stricter check, since two different searches can still agree on the
        // move.
        EXPECT_EQ(r->last.nodes, first.last.nodes);
    }
}

TEST(Engine, StopsAtOnceWhenToldFromAnotherThread) {
    const Search::Variant& v = VariantOf("canadian");
    Search::Engine engine(v, 16);
    auto thinking = std::async(std::launch::async, [&] {
        return engine.Think(Search::StartPosition(v), Search::Limits{});
    });
    // The pause lets the other thread get into Think, so that Stop meets a running search.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto stopped = std::chrono::steady_clock::now();
    engine.Stop();
    ASSERT_EQ(thinking.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const Search::Result result = thinking.get();
    EXPECT_TRUE(result.hasMove);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(1));
}
