// The draw rules: the figures of assets/rules.json, their loader, and the verdict on a game's
// position history. The histories are walks: the judge looks only at positions, so pieces
// are moved from square to square without asking the move generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "rules/asset/rules_asset.h"
#include "rules/draw_rules.h"
#include "rules/rules.h"

namespace {

const Rule& Variant(const std::string& id) {
    const Rule* rule = Rules::Default().Find(id);
    if (!rule) throw std::invalid_argument("no variant " + id);
    return *rule;
}

bool Playable(const Rule& rule, VecInt c) {
    return ((c.x + c.y) % 2 == 0) == rule.IsBlackCorners();
}

// A game history being written: the board, the side to move and the positions so far. Each
// side may have a walking king that steps along a cycle of free squares of its own half of
// the board; cycles of 13 and 11 squares bring a whole position back only after 143 moves.
class Walk {
public:
    Walk(const Rule& rule, const std::vector<TestPiece>& pieces)
        : _rule(rule), _board({rule.BoardSize(), rule.BoardSize()}), _history(rule.Draw()) {
        for (const TestPiece& p : pieces) _board.PlaceUnit({p.x, p.y}, p.side, p.king);
        _history.Reset(DrawPosition::Of(_board, _toMove));
    }

    // The king on `start` walks for its side from now on.
    void Walker(VecInt start, std::size_t length) {
        const UnitType side = _board.Item(start.x, start.y).Unit->UnitType;
        std::vector<VecInt>& cycle = _cycles[static_cast<int>(side)];
        cycle = {start};
        const int n = _rule.BoardSize();
        const int rows[2] = {side == UnitType::Black ? 0 : n / 2,
                             side == UnitType::Black ? n / 2 : n};
        for (int y = rows[0]; y < rows[1] && cycle.size() < length; ++y)
            for (int x = 0; x < n && cycle.size() < length; ++x)
                if (Playable(_rule, {x, y}) && !_board.Item(x, y).Unit) cycle.push_back({x, y});
        ASSERT_EQ(cycle.size(), length) << "no room for the walk";
        _steps[static_cast<int>(side)] = 0;
    }

    // The side to move takes one step of its walk.
    void Shuffle(int plies = 1) {
        for (int i = 0; i < plies; ++i) {
            const int side = static_cast<int>(_toMove);
            const std::vector<VecInt>& cycle = _cycles[side];
            ASSERT_FALSE(cycle.empty()) << "no walker for the side to move";
            const VecInt from = cycle[_steps[side] % cycle.size()];
            const VecInt to = cycle[(_steps[side] + 1) % cycle.size()];
            ++_steps[side];
            Play(from, to, nullptr);
        }
    }

    // A move of the piece on `from` to `to` (taking the piece on `captured`, if given); a man
    // that walks keeps no cycle.
    void Move(VecInt from, VecInt to) { Play(from, to, nullptr); }
    void Capture(VecInt from, VecInt to, VecInt captured) {
        Play(from, to, _board.Item(captured.x, captured.y).Unit);
    }
    VecInt WalkerSquare(UnitType side) const {
        const std::vector<VecInt>& cycle = _cycles[static_cast<int>(side)];
        return cycle.at(_steps[static_cast<int>(side)] % cycle.size());
    }
    // A walker taken off the board walks no more.
    void StopWalker(UnitType side) { _cycles[static_cast<int>(side)].clear(); }

    // A playable empty square no walk passes through, from the top or the bottom row up.
    VecInt FreeSquare(bool top) const {
        const int n = _rule.BoardSize();
        for (int i = 0; i < n; ++i) {
            const int y = top ? n - 1 - i : i;
            for (int x = 0; x < n; ++x) {
                const VecInt c{x, y};
                const bool walked = std::any_of(
                    std::begin(_cycles), std::end(_cycles), [&](const std::vector<VecInt>& cycle) {
                        return std::find(cycle.begin(), cycle.end(), c) != cycle.end();
                    });
                if (Playable(_rule, c) && !_board.Item(x, y).Unit && !walked) return c;
            }
        }
        throw std::logic_error("the board is full");
    }

    DrawReason Draw() const { return _history.Draw(); }
    const PositionHistory& History() const { return _history; }
    int Plies() const { return static_cast<int>(_history.Size()) - 1; }

private:
    void Play(VecInt from, VecInt to, UnitData* captured) {
        MoveData step{&_board.Item(from.x, from.y), &_board.Item(to.x, to.y), captured};
        _board.ApplyModification(std::span<const MoveData>(&step, 1));
        _toMove = UnitTypeExtensions::Other(_toMove);
        _history.Push(DrawPosition::Of(_board, _toMove));
    }

    const Rule& _rule;
    BoardData _board;
    UnitType _toMove = UnitType::Black;
    PositionHistory _history;
    std::vector<VecInt> _cycles[2];
    std::size_t _steps[2] = {0, 0};
};

// The dark corners of each variant's board, for placing pieces that stand still.
VecInt Corner(const Rule& rule, bool top, bool left) {
    const int n = rule.BoardSize();
    VecInt c{left ? 0 : n - 1, top ? n - 1 : 0};
    if (!Playable(rule, c)) c.x += left ? 1 : -1;
    return c;
}

// Each side a king and a man: no limited ending, so only the quiet-move count can draw.
Walk KingsAndMen(const Rule& rule) {
    const VecInt blackMan = Corner(rule, false, false), whiteMan = Corner(rule, true, true);
    const VecInt blackKing = Corner(rule, false, true), whiteKing = Corner(rule, true, false);
    Walk walk(rule, {{blackMan.x, blackMan.y, UnitType::Black},
                     {whiteMan.x, whiteMan.y, UnitType::White},
                     {blackKing.x, blackKing.y, UnitType::Black, true},
                     {whiteKing.x, whiteKing.y, UnitType::White, true}});
    walk.Walker(blackKing, 13);
    walk.Walker(whiteKing, 11);
    return walk;
}

}  // namespace

TEST(DrawRules, EveryVariantDrawsByRepetitionAndByAQuietMoveCountWithItsArticleCited) {
    struct Case {
        const char* id;
        int repetitions;
        int quietMoves;
        std::size_t endings;
    };
    const Case cases[] = {
        {"american", 3, 40, 0},  {"international", 3, 25, 2}, {"canadian", 3, 25, 2},
        {"brazilian", 3, 20, 0}, {"portuguese", 3, 20, 0},    {"italian", 4, 40, 0},
        {"english", 3, 40, 0},   {"czech", 3, 15, 0},
    };
    ASSERT_EQ(std::size(cases), Rules::Default().size());
    for (const Case& c : cases) {
        const DrawRules& draw = Variant(c.id).Draw();
        EXPECT_EQ(draw.repetitions, c.repetitions) << c.id;
        EXPECT_EQ(draw.quietMoves, c.quietMoves) << c.id;
        ASSERT_EQ(draw.endings.size(), c.endings) << c.id;
    }
    const std::vector<DrawEnding>& endings = Variant("international").Draw().endings;
    EXPECT_EQ(endings[0].moves, 16);
    EXPECT_EQ(endings[0].strong, (std::vector<Material>{{3, 0}, {2, 1}, {1, 2}}));
    EXPECT_EQ(endings[1].moves, 5);
    EXPECT_EQ(endings[1].strong, (std::vector<Material>{{2, 0}, {1, 1}, {1, 0}}));
    EXPECT_NE(endings[0].source.find("6.3"), std::string::npos);
}

TEST(DrawRules, TheQuietMoveCountDrawsAtItsLimitAndNotAPlyBefore) {
    for (const Rule& rule : Rules::Default()) {
        const int limit = 2 * rule.Draw().quietMoves;
        Walk walk = KingsAndMen(rule);
        walk.Shuffle(limit - 1);
        EXPECT_EQ(walk.Draw(), DrawReason::None) << rule.Id();
        EXPECT_EQ(walk.History().QuietPlies(), limit - 1) << rule.Id();
        walk.Shuffle();
        EXPECT_EQ(walk.Draw(), DrawReason::MoveRule) << rule.Id();
    }
}

TEST(DrawRules, AManMoveOrACaptureStartsTheQuietMoveCountAgain) {
    for (const char* id : {"international", "american", "czech"}) {
        const Rule& rule = Variant(id);
        const int limit = 2 * rule.Draw().quietMoves;
        {
            // Black's man steps forward after the kings have walked: the plies before it no
            // longer count.
            Walk walk = KingsAndMen(rule);
            walk.Shuffle(limit - 2);
            walk.Move(Corner(rule, false, false), walk.FreeSquare(false));
            EXPECT_EQ(walk.History().QuietPlies(), 0) << id;
            walk.Shuffle(limit - 1);
            EXPECT_EQ(walk.Draw(), DrawReason::None) << id;
            walk.Shuffle();
            EXPECT_EQ(walk.Draw(), DrawReason::MoveRule) << id;
        }
        {
            // A king of Black's that stands still takes a White man: a capture by a king.
            const VecInt bm = Corner(rule, false, false), wm = Corner(rule, true, true);
            const VecInt bk = Corner(rule, false, true), wk = Corner(rule, true, false);
            const VecInt hunter{bk.x + 1, bk.y + 1}, prey{wk.x - 1, wk.y - 1};
            Walk walk(rule, {{bm.x, bm.y, UnitType::Black},
                             {wm.x, wm.y, UnitType::White},
                             {prey.x, prey.y, UnitType::White},
                             {bk.x, bk.y, UnitType::Black, true},
                             {hunter.x, hunter.y, UnitType::Black, true},
                             {wk.x, wk.y, UnitType::White, true}});
            walk.Walker(bk, 12);
            walk.Walker(wk, 11);
            walk.Shuffle(limit - 2);
            walk.Capture(hunter, walk.FreeSquare(true), prey);
            EXPECT_EQ(walk.History().QuietPlies(), 0) << id;
            walk.Shuffle(limit - 1);
            EXPECT_EQ(walk.Draw(), DrawReason::None) << id;
            walk.Shuffle();
            EXPECT_EQ(walk.Draw(), DrawReason::MoveRule) << id;
        }
    }
}

TEST(DrawRules, ThePositionRepeatedTheRulebooksNumberOfTimesWithTheSameSideToMoveDraws) {
    // Black's king goes back and forth between two squares, White's too: every second move
    // each side is back where it started.
    for (const auto& [id, times] :
         {std::pair{"international", 3}, {"american", 3}, {"italian", 4}}) {
        const Rule& rule = Variant(id);
        Walk walk = KingsAndMen(rule);
        walk.Walker(Corner(rule, false, true), 2);
        walk.Walker(Corner(rule, true, false), 2);
        walk.Shuffle(4 * (times - 1) - 1);
        EXPECT_EQ(walk.Draw(), DrawReason::None) << id;
        walk.Shuffle();
        EXPECT_EQ(walk.History().Occurrences(), times) << id;
        EXPECT_EQ(walk.Draw(), DrawReason::Repetition) << id;
    }
}

TEST(DrawRules, TheSameSquaresWithTheOtherSideToMoveAreAnotherPosition) {
    // Black's king goes round three squares, White's between two: the start's squares come
    // back every third move of Black's, with White to move after the odd ones.
    const Rule& rule = Variant("international");
    Walk walk = KingsAndMen(rule);
    walk.Walker(Corner(rule, false, true), 3);
    walk.Walker(Corner(rule, true, false), 2);
    const DrawPosition start = walk.History().Positions().front();
    auto sameSquares = [&] {
        const std::vector<DrawPosition>& positions = walk.History().Positions();
        return std::count_if(positions.begin(), positions.end(),
                             [&](const DrawPosition& p) { return p.squares == start.squares; });
    };
    walk.Shuffle(12);             // six moves each
    EXPECT_EQ(sameSquares(), 3);  // Black to move, White to move, Black to move
    EXPECT_EQ(walk.History().Occurrences(), 2);
    EXPECT_EQ(walk.Draw(), DrawReason::None);
    walk.Shuffle(11);
    EXPECT_EQ(walk.Draw(), DrawReason::None);
    walk.Shuffle();  // the start position with Black to move, for the third time
    EXPECT_EQ(walk.History().Occurrences(), 3);
    EXPECT_EQ(walk.Draw(), DrawReason::Repetition);
}

TEST(DrawRules, ALoneKingAgainstThreePiecesDrawsAfterSixteenMovesEachAndTwoAfterFive) {
    const Rule& rule = Variant("international");
    struct Case {
        std::vector<TestPiece> strong;  // Black's, beside its walking king on (0, 0)
        int limit;                      // plies
    };
    const Case cases[] = {
        {{BK(9, 1), BK(8, 0)}, 32},  // three kings
        {{BK(9, 1), B(8, 4)}, 32},   // two kings and a man
        {{B(9, 1), B(8, 4)}, 32},    // a king and two men
        {{BK(9, 1)}, 10},            // two kings
        {{B(8, 4)}, 10},             // a king and a man
        {{}, 10},                    // a king against a king
    };
    for (const Case& c : cases) {
        std::vector<TestPiece> pieces = {BK(0, 0), WK(9, 9)};
        pieces.insert(pieces.end(), c.strong.begin(), c.strong.end());
        Walk full(rule, pieces);
        full.Walker({0, 0}, 13);
        full.Walker({9, 9}, 11);
        full.Shuffle(c.limit - 1);
        EXPECT_EQ(full.Draw(), DrawReason::None) << c.limit << " " << c.strong.size();
        EXPECT_EQ(full.History().EndingPlies(), c.limit - 1);
        full.Shuffle();
        EXPECT_EQ(full.Draw(), DrawReason::MoveRule) << c.limit << " " << c.strong.size();
    }
}

TEST(DrawRules, ACaptureIntoTheShorterEndingStartsItsCountOfFive) {
    const Rule& rule = Variant("international");
    Walk walk(rule, {BK(0, 0), BK(9, 1), BK(8, 0), WK(9, 9)});
    walk.Walker({0, 0}, 13);
    walk.Walker({9, 9}, 11);
    walk.Shuffle(21);  // White to move, 11 moves short of the 16-move limit
    EXPECT_EQ(walk.Draw(), DrawReason::None);
    // White's king takes the king on (9, 1) and walks on from where it lands.
    const VecInt from = walk.WalkerSquare(UnitType::White);
    walk.StopWalker(UnitType::White);
    const VecInt landing = walk.FreeSquare(true);
    walk.Capture(from, landing, {9, 1});
    EXPECT_EQ(walk.History().EndingPlies(), 0);
    walk.Walker(landing, 11);
    walk.Shuffle(9);
    EXPECT_EQ(walk.Draw(), DrawReason::None);
    walk.Shuffle();
    EXPECT_EQ(walk.Draw(), DrawReason::MoveRule);
}

TEST(DrawRules, AVariantWithoutDrawRulesNeverDrawsAndAnEmptyHistoryIsNoDraw) {
    EXPECT_EQ(JudgeDraw(Variant("international").Draw(), {}), DrawReason::None);
    Rule::Fields fields = Fields8();
    const Rule bare(fields);
    Walk walk(bare, {BK(0, 0), WK(7, 7)});
    walk.Walker({0, 0}, 2);
    walk.Walker({7, 7}, 2);
    walk.Shuffle(200);
    EXPECT_EQ(walk.History().Occurrences(), 51);
    EXPECT_EQ(walk.Draw(), DrawReason::None);
}

TEST(DrawRules, TheLoaderRefusesALimitWithoutItsArticleAndNamesTheField) {
    auto error = [](const std::string& draw) -> std::string {
        try {
            ParseRules(R"({"rules": [{"id": "a", "boardSize": 8, "draw": )" + draw + "}]}",
                       "test-rules.json");
        } catch (const RulesLoadError& e) {
            return e.what();
        }
        return "loaded";
    };
    const std::pair<const char*, const char*> cases[] = {
        {R"({"repetitions": 3})", "'draw.repetitionsSource': expected the rulebook article"},
        {R"({"quietMoves": 25, "quietMovesSource": 7})",
         "'draw.quietMovesSource': expected a text"},
        {R"({"repetitions": 1, "repetitionsSource": "x"})", "'draw.repetitions': expected 0"},
        {R"({"quietMoves": -2})", "'draw.quietMoves': expected a number from 0 to 1000"},
        {R"({"moves": 25})", "'draw.moves': unknown field"},
        {R"({"endings": [{"strong": ["KKX"], "moves": 5, "source": "x"}]})",
         "'draw.endings[0].strong': expected only K (king) and M (man)"},
        {R"({"endings": [{"strong": ["MM"], "moves": 5, "source": "x"}]})",
         "'draw.endings[0].strong': expected one to twelve pieces with a king"},
        {R"({"endings": [{"strong": ["KK"], "moves": 5}]})",
         "'draw.endings[0].source': expected the rulebook article"},
        {R"({"endings": [{"strong": [], "moves": 5, "source": "x"}]})",
         "'draw.endings[0].strong': expected a list"},
        {R"("three")", "'draw': expected an object"},
    };
    for (const auto& [draw, expected] : cases) {
        const std::string message = error(draw);
        EXPECT_NE(message.find(expected), std::string::npos) << message;
        EXPECT_NE(message.find("variant 'a'"), std::string::npos) << message;
    }
    const Rules loaded = ParseRules(
        R"({"rules": [{"id": "a", "boardSize": 8, "draw": {"note": "claimed", "quietMoves": 3,
            "quietMovesSource": "art. 1", "endings": [{"strong": ["KMM"], "moves": 2,
            "source": "art. 2"}]}}]})",
        "inline");
    const DrawRules& draw = loaded[0].Draw();
    EXPECT_EQ(draw.repetitions, 0);
    EXPECT_EQ(draw.quietMoves, 3);
    EXPECT_EQ(draw.quietMovesSource, "art. 1");
    ASSERT_EQ(draw.endings.size(), 1u);
    EXPECT_EQ(draw.endings[0].strong, (std::vector<Material>{{1, 2}}));
    EXPECT_EQ(draw.endings[0].source, "art. 2");
}
