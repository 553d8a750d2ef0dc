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

const Search::Variant& VariantOf(const char* id) {
    static std::map<std::string, std::unique_ptr<Search::Variant>> variants;
    auto& v = variants[id];
    if (!v) v = std::make_unique<Search::Variant>(*Rules::Default().Find(id));
    return *v;
}

}  // namespace

TEST(Engine, DoesNotWalkAManIntoACaptureWhenASafeMoveExists) {
    const Search::Variant& v = VariantOf("american");
    BoardData board({8, 8});
    board.PlaceUnit({2, 2}, UnitType::Black);
    board.PlaceUnit({6, 0}, UnitType::Black);
    board.PlaceUnit({4, 4}, UnitType::White);
    board.PlaceUnit({7, 7}, UnitType::White);
    const Search::Position p = Search::FromBoard(v, board, UnitType::Black);
    Search::Engine engine(v, 16);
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
    EXPECT_GT(result.last.score, 150);
}

TEST(Engine, GivesTheSameAnswerForTheSameSeedAndBudget) {
    const Search::Variant& v = VariantOf("international");
    const Search::Position p = Search::StartPosition(v);
    Search::Limits limits;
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
        EXPECT_EQ(r->last.nodes, first.last.nodes);
    }
}

TEST(Engine, AKeptTableStartsTheNextSearchFromTheLastAndAClearedOneForgetsIt) {
    const Search::Variant& v = VariantOf("international");
    const Search::Position start = Search::StartPosition(v);
    Search::Limits limits;
    limits.maxDepth = 8;
    for (const bool keep : {false, true}) {
        Search::Engine engine(v, 18, Search::Features{.keepTable = keep});
        const Search::Result first = engine.Think(start, limits);
        const Search::Result again = engine.Think(start, limits);
        if (keep) {
            EXPECT_LT(again.last.nodes * 2, first.last.nodes) << "the second search learnt nothing";
        } else {
            EXPECT_EQ(again.last.nodes, first.last.nodes);
            EXPECT_EQ(again.best, first.best);
        }
    }
}

TEST(Engine, StopsAtOnceWhenToldFromAnotherThread) {
    const Search::Variant& v = VariantOf("canadian");
    Search::Engine engine(v, 16);
    auto thinking = std::async(std::launch::async, [&] {
        return engine.Think(Search::StartPosition(v), Search::Limits{});
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto stopped = std::chrono::steady_clock::now();
    engine.Stop();
    ASSERT_EQ(thinking.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const Search::Result result = thinking.get();
    EXPECT_TRUE(result.hasMove);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(1));
}

TEST(Engine, AMoveTimeIsKeptAndTheSoftLimitsEndIterationsOnceTheBestMoveHolds) {
    // Never past the time asked (the clock is read every 1024 nodes); and no iteration
    // started after 70% of it was gone, or 40% once the best move had held for three
    // iterations (after it has just changed, any time will do).
    struct Case {
        const char* rule;
        const char* fen;  // empty: the start
    };
    const Case cases[] = {
        {"international", ""},
        {"english", ""},
        {"international", "B:W1,2,3,4,5,6,7,8,9,10,14,15,16,19,23,25:B26,30,33,34,35,36,37,40,41,42,43,46,47,48,49,50"},
        {"english", "B:W1,2,3,5,7,11,13,15,19:B17,21,22,24,25,26,28,30,32"},
        // The best move holds from the third iteration on.
        {"english", "B:W1,2,3,11,12,13,15,16:B5,18,21,22,25,26,28,31,32"},
    };
    constexpr double kAsked = 0.2;
    for (const Case& c : cases) {
        const Search::Variant& v = VariantOf(c.rule);
        const Search::Position p = *c.fen ? Search::FromFen(v, c.fen) : Search::StartPosition(v);
        Search::Engine engine(v, 18);
        Search::Limits limits;
        limits.moveSeconds = kAsked;
        std::vector<Search::Iteration> iterations;
        const auto record = [&](const Search::Iteration& it) { iterations.push_back(it); };
        const Search::Result result = engine.Think(p, limits, std::vector<std::uint64_t>{}, record);
        ASSERT_TRUE(result.hasMove);
        EXPECT_LE(result.seconds, kAsked * 1.1) << c.rule << " " << c.fen;
        EXPECT_GE(result.last.depth, 4) << c.rule << " " << c.fen;
        // An iteration that began after the last one recorded (and was cut short) searched
        // nodes of its own.
        const bool cutShort = result.last.nodes > iterations.back().nodes;
        const std::size_t followed = iterations.size() - (cutShort ? 0 : 1);
        int steady = 0;
        for (std::size_t i = 0; i < followed; ++i) {
            const bool held = i > 0 && iterations[i].pv.front() == iterations[i - 1].pv.front();
            steady = held ? steady + 1 : 0;
            if (i > 0 && steady == 0) continue;
            const double share = steady >= 3 ? 0.4 : 0.7;
            EXPECT_LT(iterations[i].seconds, share * kAsked)
                << c.rule << " " << c.fen << ": depth " << iterations[i].depth + 1
                << " started late";
        }
    }
}
