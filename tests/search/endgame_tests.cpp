// King endgames: the engine converts a won ending within a bounded number of moves against a
// defending engine or a random mover, and knows the lone king's refuge on the main diagonal.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "rules/asset/rules_asset.h"
#include "search/engine.h"

namespace {

using Search::Side;

const Search::Variant& VariantOf(const std::string& id) {
    static std::map<std::string, std::unique_ptr<Search::Variant>> variants;
    auto& v = variants[id];
    if (!v) v = std::make_unique<Search::Variant>(*Rules::Default().Find(id));
    return *v;
}

struct Piece {
    int x, y;
    Side side;
    bool king;
};

// Coordinates as on a board whose corner (0, 0) is playable; mirrored where it is not.
int Column(const Search::Variant& v, int x) {
    return v.SquareAt({0, 0}) >= 0 ? x : v.BoardSize() - 1 - x;
}

Search::Position Place(const Search::Variant& v, const std::vector<Piece>& pieces, Side toMove) {
    Search::Position p;
    for (const Piece& piece : pieces) {
        const int s = v.SquareAt({Column(v, piece.x), piece.y});
        EXPECT_GE(s, 0) << "(" << piece.x << ", " << piece.y << ") is not a playable square";
        if (s < 0) continue;
        p.pieces[piece.side] |= Search::Bit(s);
        if (piece.king) p.kings |= Search::Bit(s);
    }
    p.toMove = toMove;
    p.hash = Search::ComputeHash(p);
    return p;
}

struct Defender {
    std::uint64_t nodes = 0;  // 0: a random mover
};

// Plays the position out: `attacker` searches with the given node budget, the other side
// defends; both sides see the game's repetitions. Returns the winner, if any, and the moves.
struct PlayedOut {
    std::optional<Side> winner;
    int moves = 0;
};

PlayedOut PlayOut(const Search::Variant& v, Search::Position p, Side attacker,
                  Search::Limits attackerLimits, Defender defender, int maxMoves) {
    Search::Engine engine(v, 18);
    std::mt19937 random(7);
    Search::GameHistory history;
    history.Add(p);
    PlayedOut result;
    for (; result.moves < maxMoves; ++result.moves) {
        Search::MoveList moves;
        Search::GenerateMoves(v, p, moves);
        if (moves.empty()) {
            result.winner = Search::Opponent(p.toMove);
            return result;
        }
        Search::Move move;
        if (p.toMove != attacker && defender.nodes == 0) {
            move = moves[std::uniform_int_distribution<std::size_t>(0, moves.size() - 1)(random)];
        } else {
            Search::Limits limits = attackerLimits;
            limits.seed = static_cast<std::uint64_t>(result.moves);
            if (p.toMove != attacker) limits = Search::Limits{.maxNodes = defender.nodes};
            const std::vector<std::uint64_t>& seen = history.Hashes();
            move = engine.Think(p, limits, {seen.begin(), seen.end() - 1}).best;
        }
        p = Search::Play(v, p, move);
        history.Add(p);
    }
    return result;
}

int Score(const Search::Variant& v, const Search::Position& p, int depth) {
    Search::Engine engine(v, 16);
    Search::Limits limits;
    limits.maxDepth = depth;
    return engine.Think(p, limits).last.score;
}

}  // namespace

// A won ending per board family, the weaker side's king in the open, the stronger side to
// move. Each must end in a win well inside the game's 300-move limit.
struct WonEnding {
    const char* rule;
    std::vector<Piece> pieces;
    int maxMoves;
};

const std::vector<WonEnding> kWonEndings = {
    // Kings that step: two kings against one.
    WonEnding{"american",
              {{1, 1, Search::White, true}, {3, 1, Search::White, true}, {4, 4, Search::Black, true}},
              120},
    WonEnding{"italian",
              {{1, 1, Search::White, true}, {3, 1, Search::White, true}, {5, 1, Search::White, true},
               {4, 4, Search::Black, true}},
              120},
    // Flying kings: the stronger side holds the main diagonal, the lone king is off it.
    WonEnding{"brazilian",
              {{0, 0, Search::White, true}, {1, 7, Search::White, true}, {7, 1, Search::White, true},
               {7, 7, Search::White, true}, {4, 2, Search::Black, true}},
              120},
    WonEnding{"international",
              {{0, 0, Search::White, true}, {1, 9, Search::White, true}, {9, 1, Search::White, true},
               {9, 9, Search::White, true}, {5, 3, Search::Black, true}},
              160},
    WonEnding{"canadian",
              {{0, 0, Search::White, true}, {2, 10, Search::White, true}, {10, 2, Search::White, true},
               {11, 5, Search::White, true}, {4, 6, Search::Black, true}},
              200}};

class KingEndgame : public ::testing::TestWithParam<WonEnding> {};

TEST_P(KingEndgame, IsWonAgainstADefendingEngineAndARandomMover) {
    const WonEnding& ending = GetParam();
    const Search::Variant& v = VariantOf(ending.rule);
    const Search::Position start = Place(v, ending.pieces, Search::White);
    ASSERT_FALSE(Search::HasCapture(v, start)) << "a fixture won by the first capture shows nothing";
    for (const Defender defender : {Defender{20000}, Defender{0}}) {
        const PlayedOut played =
            PlayOut(v, start, Search::White, Search::Limits{.maxNodes = 200000}, defender, ending.maxMoves);
        EXPECT_EQ(played.winner, std::optional<Side>(Search::White))
            << ending.rule << ": against " << (defender.nodes ? "the engine" : "a random mover")
            << ", still open after " << played.moves << " moves";
    }
}

INSTANTIATE_TEST_SUITE_P(BoardFamilies, KingEndgame, ::testing::ValuesIn(kWonEndings),
                         [](const ::testing::TestParamInfo<WonEnding>& info) {
                             return std::string(info.param.rule);
                         });

TEST(KingEndgame, IsWonByABlurredShallowSearchWhereKingsStep) {
    // The imprecision of the weaker levels must not leave a won ending wandering. (A
    // three-ply search does not net a flying king; those endings are left to the deeper levels.)
    Search::Limits blurred;
    blurred.maxDepth = 3;
    blurred.maxNodes = 20000;
    blurred.noise = 60;
    for (const WonEnding& ending : kWonEndings) {
        const Search::Variant& v = VariantOf(ending.rule);
        if (v.flyingKings) continue;
        const PlayedOut played = PlayOut(v, Place(v, ending.pieces, Search::White), Search::White,
                                         blurred, Defender{20000}, ending.maxMoves);
        EXPECT_EQ(played.winner, std::optional<Side>(Search::White))
            << ending.rule << ": still open after " << played.moves << " moves";
    }
}

TEST(KingEndgame, ADepthCapIsLiftedInASmallEnding) {
    // Two kings against one in the double corner: won, but deeper than eight plies. Against a
    // deep defender the capped search must still get there once the board is this empty.
    const Search::Variant& v = VariantOf("american");
    const Search::Position start = Search::FromFen(v, "W:WK29,K32:BK1");
    for (const int endingPieces : {0, 6}) {
        Search::Limits capped;
        capped.maxDepth = 8;
        capped.maxNodes = 150000;
        capped.endingPieces = endingPieces;
        const PlayedOut played = PlayOut(v, start, Search::White, capped, Defender{50000}, 60);
        if (endingPieces == 0) {
            EXPECT_FALSE(played.winner) << "the fixture no longer needs the cap lifted";
        } else {
            EXPECT_EQ(played.winner, std::optional<Side>(Search::White))
                << "still open after " << played.moves << " moves";
        }
    }
}

TEST(KingEndgame, ALoneKingOnTheMainDiagonalHoldsAgainstThreeKings) {
    // Three kings against one where kings fly: drawn while the lone king holds the main
    // diagonal, won once the stronger side holds it and the lone king is off it.
    struct Case {
        const char* rule;
        std::vector<Piece> held, taken;
    };
    const std::vector<Case> cases = {
        {"international",
         {{1, 9, Search::White, true}, {9, 1, Search::White, true}, {9, 5, Search::White, true},
          {4, 4, Search::Black, true}},
         {{0, 0, Search::White, true}, {1, 9, Search::White, true}, {9, 1, Search::White, true},
          {5, 3, Search::Black, true}}},
        {"brazilian",
         {{1, 7, Search::White, true}, {7, 1, Search::White, true}, {6, 4, Search::White, true},
          {3, 3, Search::Black, true}},
         {{0, 0, Search::White, true}, {1, 7, Search::White, true}, {7, 1, Search::White, true},
          {4, 2, Search::Black, true}}},
    };
    for (const Case& c : cases) {
        const Search::Variant& v = VariantOf(c.rule);
        const Search::Position held = Place(v, c.held, Search::White);
        const Search::Position taken = Place(v, c.taken, Search::White);
        ASSERT_FALSE(Search::HasCapture(v, held) || Search::HasCapture(v, taken)) << c.rule;
        const int drawn = Score(v, held, 6);
        const int won = Score(v, taken, 6);
        EXPECT_LT(std::abs(drawn), 100) << c.rule << ": the lone king on the diagonal holds";
        EXPECT_GT(won, 4 * std::abs(drawn) + 500) << c.rule << ": the diagonal taken, the lone king is lost";
    }
}


TEST(GameHistory, KeepsOnlyWhatARepetitionCanComeBackTo) {
    const Search::Variant& v = VariantOf("american");
    const Search::Position start = Place(v,
                                         {{1, 1, Search::White, true},
                                          {5, 1, Search::White, false},
                                          {4, 4, Search::Black, true},
                                          {6, 6, Search::Black, false}},
                                         Search::White);
    // Finds the move of the piece on `from` to `to` among the legal ones.
    auto play = [&](const Search::Position& p, VecInt from, VecInt to) {
        Search::MoveList moves;
        Search::GenerateMoves(v, p, moves);
        for (const Search::Move& m : moves) {
            if (m.from == v.SquareAt({Column(v, from.x), from.y}) &&
                m.to == v.SquareAt({Column(v, to.x), to.y}))
                return Search::Play(v, p, m);
        }
        ADD_FAILURE() << "no move (" << from.x << ", " << from.y << ") to (" << to.x << ", " << to.y << ")";
        return p;
    };
    struct Case {
        const char* what;
        VecInt from, to;
        std::size_t kept;  // hashes after the move
    };
    // White's king step, then the reply named in the case.
    for (const Case& c : {Case{"a king's step keeps the game", {4, 4}, {3, 5}, 3},
                          Case{"a man's step starts afresh", {6, 6}, {7, 7}, 1}}) {
        Search::GameHistory history;
        history.Add(start);
        const Search::Position afterKing = play(start, {1, 1}, {2, 2});
        history.Add(afterKing);
        history.Add(play(afterKing, c.from, c.to));
        EXPECT_EQ(history.Hashes().size(), c.kept) << c.what;
        EXPECT_EQ(history.Hashes().back(), play(afterKing, c.from, c.to).hash) << c.what;
    }
}

TEST(GameHistory, ASideAheadStepsAroundARepetition) {
    // Two kings against one: the move the engine likes best, once its position has been seen
    // before, would be a draw, so the engine plays another.
    const Search::Variant& v = VariantOf("american");
    const Search::Position p = Place(v,
                                     {{1, 1, Search::White, true},
                                      {3, 1, Search::White, true},
                                      {4, 4, Search::Black, true}},
                                     Search::White);
    Search::Engine engine(v, 16);
    Search::Limits limits;
    limits.maxDepth = 6;
    const Search::Move first = engine.Think(p, limits).best;
    const Search::Position repeated = Search::Play(v, p, first);
    // The repeated position, then two more plies back to this one.
    const std::vector<std::uint64_t> history = {repeated.hash, 1, 2};
    const Search::Result answer = engine.Think(p, limits, history);
    EXPECT_NE(Search::Play(v, p, answer.best).hash, repeated.hash);
    EXPECT_GT(answer.last.score, 100);
}

// The draw rules' counts in the search: a position they draw scores as a draw for both sides,
// the side ahead's advantage gone and the side behind's loss saved; short of the limit the
// score stands.
TEST(DrawByCount, ThePositionTheCountsDrawScoresAsADrawAndNotBefore) {
    struct Case {
        const char* rule;
        const char* fen;  // no capture and no man: every move is a king's
        int quietPlies;   // the history's length
        int endingPlies;  // -1: from the root
        bool drawn;
    };
    const std::vector<Case> cases = {
        // 40 moves each with kings only (80 plies): the next king move draws.
        {"american", "W:WK29,K31,K32:BK1", 79, -1, true},
        {"american", "B:WK29,K31,K32:BK1", 79, -1, true},
        {"american", "W:WK29,K31,K32:BK1", 76, -1, true},  // four plies on, within the search
        {"american", "W:WK29,K31,K32:BK1", 70, -1, false},
        // Three kings against one: 16 moves each from where the ending arose.
        {"international", "W:WK46,K5,K45:BK33", 0, 31, true},
        {"international", "W:WK46,K5,K45:BK33", 0, 20, false},
        // Two kings against one: 5 moves each.
        {"international", "W:WK46,K45:BK33", 0, 9, true},
    };
    for (const bool keepTable : {false, true}) {
        for (const Case& c : cases) {
            const Search::Variant& v = VariantOf(c.rule);
            const Search::Position p = Search::FromFen(v, c.fen);
            Search::Engine engine(v, 16, Search::Features{.keepTable = keepTable});
            Search::Limits limits;
            limits.maxDepth = 6;
            // A search without the counts first: a kept table must not hand its scores on.
            const int free = engine.Think(p, limits).last.score;
            const std::vector<std::uint64_t> history(static_cast<std::size_t>(c.quietPlies), 1);
            const int counted = engine.Think(p, limits, history, {}, c.endingPlies).last.score;
            ASSERT_NE(free, 0) << c.rule << " " << c.fen
                               << ": the fixture is a draw without the counts";
            if (c.drawn) {
                EXPECT_EQ(counted, 0) << c.rule << " " << c.fen << " after " << c.quietPlies << "/"
                                      << c.endingPlies << " plies, table kept " << keepTable;
            } else {
                EXPECT_EQ(counted, free) << c.rule << " " << c.fen << " after " << c.quietPlies
                                         << "/" << c.endingPlies << " plies";
            }
        }
    }
}

TEST(DrawByCount, TheGameCountsAnEndingFromWhereItsMaterialAroseThroughACrowning) {
    // King and two men against a king, then a man crowned (king, king and man: the same
    // ending), then a capture into two kings against one (another ending, counted afresh).
    const Search::Variant& v = VariantOf("international");
    Search::GameHistory game(v);
    EXPECT_EQ(game.EndingPlies(), -1);
    game.Add(Search::FromFen(v, "W:WK46,7,8,K40:BK33,50"));  // not yet: two black pieces
    EXPECT_EQ(game.EndingPlies(), -1);
    for (const char* fen : {"B:WK46,7,8:BK33", "W:WK46,7,8:BK28", "B:WK46,2,8:BK28",
                            "W:WK46,2,8:BK33", "B:WK46,K1,8:BK33"}) {
        game.Add(Search::FromFen(v, fen));
    }
    EXPECT_EQ(game.EndingPlies(), 4) << "the count goes on through a man's move and a crowning";
    EXPECT_EQ(game.Hashes().size(), 1u) << "a man's move ends the quiet run";
    game.Add(Search::FromFen(v, "W:WK46,K1:BK33"));  // the man taken: two kings against one
    EXPECT_EQ(game.EndingPlies(), 0);
    game.Add(Search::FromFen(v, "B:WK41,K1:BK33"));
    EXPECT_EQ(game.EndingPlies(), 1);
}
