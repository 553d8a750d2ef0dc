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
    // The pause lets the other thread get into Think, so that Stop meets a running search.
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

// Moves a deep search (depth 11) scores a man or more below the best, in positions where a
// shallow search that stops at a capture threat plays them.
struct Blunder {
    const char* rule;
    const char* fen;
    const char* after;  // the position the losing move leaves
};

TEST(Engine, ACaptureThreatAtTheHorizonIsSearchedAPlyFurther) {
    const Blunder cases[] = {
        {"english", "B:W1,2,3,4,5,6,7,8,10,18,19:B20,21,25,26,27,28,29,30,31,32",
         "W:W1,2,3,4,5,6,7,8,10,18,19:B20,21,22,25,27,28,29,30,31,32"},
    };
    for (const Blunder& c : cases) {
        const Search::Variant& v = VariantOf(c.rule);
        const Search::Position p = Search::FromFen(v, c.fen);
        Search::Limits limits;
        limits.maxDepth = 3;
        for (const bool extensions : {true, false}) {
            Search::Engine engine(v, 16, Search::Features{.extensions = extensions});
            const Search::Result result = engine.Think(p, limits);
            ASSERT_TRUE(result.hasMove);
            const std::string after = Search::ToFen(v, Search::Play(v, p, result.best));
            // Without the extension the fixture must still show the fault it guards against.
            if (extensions)
                EXPECT_NE(after, c.after) << c.rule << " " << c.fen;
            else
                EXPECT_EQ(after, c.after) << c.rule << " " << c.fen << ": no longer a blunder";
        }
    }
}

TEST(Engine, PruningSkipsNoMoveThatSavesTheGame) {
    // Positions where skipping every late quiet move at the last plies, whatever the score,
    // plays these losing moves at depth 6.
    const Blunder cases[] = {
        {"english", "B:W1,2,3,4,5,6,7,8,10,14,15:B17,19,21,22,24,27,28,29,30,31,32",
         "W:W1,2,3,4,5,6,7,8,10,14,15:B16,17,21,22,24,27,28,29,30,31,32"},
        {"english", "B:W1,2,3,4,5,7,9,10,11,12,14,16:B18,20,21,23,24,25,26,27,28,29,30,32",
         "W:W1,2,3,4,5,7,9,10,11,12,14,16:B15,20,21,23,24,25,26,27,28,29,30,32"},
    };
    for (const Blunder& c : cases) {
        const Search::Variant& v = VariantOf(c.rule);
        const Search::Position p = Search::FromFen(v, c.fen);
        Search::Limits limits;
        limits.maxDepth = 6;
        const Search::Result result = Search::Engine(v, 18).Think(p, limits);
        ASSERT_TRUE(result.hasMove);
        EXPECT_NE(Search::ToFen(v, Search::Play(v, p, result.best)), c.after) << c.fen;
    }
}

TEST(Engine, EachSelectiveTechniqueShrinksTheTreeAtAFixedDepth) {
    // Middle-game positions, each technique switched off in turn: more nodes every time.
    const char* fens[] = {
        "B:W1,2,3,4,5,6,7,8,9,10,11,13,14,15,16,18,21,22:B24,31,32,34,36,37,38,39,41,42,43,44,"
        "45,46,47,48,49,50",
        "B:W1,2,3,4,5,6,7,8,9,10,11,12,14,15,18,19,20,26:B16,33,34,35,36,37,39,40,41,42,43,44,"
        "45,46,47,48,49,50",
    };
    const Search::Variant& v = VariantOf("international");
    std::uint64_t all = 0, noPruning = 0, none = 0;
    for (const char* fen : fens) {
        const Search::Position p = Search::FromFen(v, fen);
        Search::Limits limits;
        limits.maxDepth = 8;
        auto nodes = [&](Search::Features f) { return Search::Engine(v, 18, f).Think(p, limits).last.nodes; };
        all += nodes({});
        noPruning += nodes({.pruning = false});
        none += nodes({.reductions = false, .pruning = false});
    }
    EXPECT_LT(all, noPruning);
    EXPECT_LT(noPruning * 3 / 2, none);
}
