// Endgame tables: the numbering, the generator against a plain forward solver, known
// endings, damaged files, and the engine converting and holding with them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "rules/asset/rules_asset.h"
#include "search/endgame/database.h"
#include "search/endgame/generator.h"
#include "search/engine.h"

namespace {

using Endgame::Database;
using Endgame::Material;
using Endgame::Value;

const Search::Variant& VariantOf(const std::string& id) {
    static std::map<std::string, std::unique_ptr<Search::Variant>> variants;
    auto& v = variants[id];
    if (!v) v = std::make_unique<Search::Variant>(*Rules::Default().Find(id));
    return *v;
}

std::filesystem::path TempFolder(const std::string& name) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("draughts-egdb-test-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    return folder;
}

// Made once per run: generation is the slow part.
Database& Tables(const std::string& rule, int pieces, bool kingsOnly) {
    static std::map<std::string, std::unique_ptr<Database>> made;
    auto& db = made[rule + std::to_string(pieces) + (kingsOnly ? "k" : "")];
    if (!db) {
        db = std::make_unique<Database>(VariantOf(rule));
        Endgame::GenerateOptions options;
        options.maxPieces = pieces;
        options.kingsOnly = kingsOnly;
        options.threads = 2;
        Endgame::Generate(*db, options);
    }
    return *db;
}

TEST(EndgameIndex, EveryNumberDecodesToAPositionThatNumbersBackAndFlipsBack) {
    struct Case {
        const char* rule;
        Material material;
    };
    for (const Case& c : {Case{"english", {1, 1, 1, 0}}, Case{"portuguese", {2, 0, 0, 1}},
                          Case{"international", {1, 0, 1, 1}}, Case{"italian", {0, 2, 2, 0}}}) {
        const Endgame::Indexer ix(VariantOf(c.rule));
        std::uint64_t valid = 0;
        for (std::uint64_t i = 0; i < ix.Size(c.material); ++i) {
            Search::Position p;
            if (!ix.Decode(c.material, i, p)) continue;
            ++valid;
            ASSERT_TRUE(ix.MaterialOf(p) == c.material) << c.rule << " " << i;
            ASSERT_EQ(ix.Index(c.material, p), i) << c.rule;
            const Search::Position back = ix.Flip(ix.Flip(p));
            ASSERT_TRUE(back.pieces == p.pieces && back.kings == p.kings &&
                        back.toMove == p.toMove);
            ASSERT_TRUE(ix.MaterialOf(ix.Flip(p)) == c.material)
                << "the side to move keeps its pieces";
        }
        // Only men of both sides on one square are left out: a small share.
        EXPECT_GT(valid, ix.Size(c.material) * 9 / 10) << c.rule;
    }
}

// A plain solver that shares nothing with the generator but the move generator: every
// position of both sides to move by brute force; won, lost or drawn by forward passes until
// nothing changes; then the plies to conversion level by level, each from its definition.
class ForwardSolver {
public:
    ForwardSolver(const Search::Variant& v, int pieces, bool kingsOnly) : _v(v) {
        Place(Search::Position{}, 0, pieces, kingsOnly);
        for (bool changed = true; changed;) {
            changed = false;
            for (auto& [key, state] : _states) {
                if (state.result != 0) continue;
                state.result = Result(key);
                changed = changed || state.result != 0;
            }
        }
        for (auto& [key, state] : _states) {
            if (state.result != 0) _pending.emplace_back(key, &state);
        }
        for (int level = 0; level < 1000 && !_pending.empty(); ++level) Distances(level);
    }
    // Every position with both sides on the board, and its value.
    template <typename F>
    void ForEach(F f) const {
        for (const auto& [key, state] : _states) {
            const Value value = state.result == 0  ? Endgame::kDraw
                                : state.result > 0 ? Endgame::Win(state.distance)
                                                   : Endgame::Loss(state.distance);
            f(ToPosition(key), value);
        }
    }

private:
    struct Key {
        Search::Bits black, white, kings;
        int toMove;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            const auto fold = [](Search::Bits b) {
                return static_cast<std::size_t>(b) ^ static_cast<std::size_t>(b >> 64);
            };
            return fold(k.black) * 31 + fold(k.white) * 17 + fold(k.kings) * 7 +
                   static_cast<std::size_t>(k.toMove);
        }
    };
    struct State {
        int result = 0;     // 1 won, -1 lost, 0 drawn or not known yet
        int distance = -1;  // -1: not known yet
    };
    struct Child {
        const State* state;  // null: the side to move has no piece left (lost)
        bool converts;       // a capture or a crowning
    };
    static Search::Position ToPosition(const Key& k) {
        Search::Position p;
        p.pieces = {k.black, k.white};
        p.kings = k.kings;
        p.toMove = static_cast<Search::Side>(k.toMove);
        return p;
    }

    void Place(Search::Position p, int from, int left, bool kingsOnly) {
        if (Search::Count(p.pieces[0]) > 0 && Search::Count(p.pieces[1]) > 0) {
            for (int side : {0, 1}) _states[{p.pieces[0], p.pieces[1], p.kings, side}] = {};
        }
        if (left == 0) return;
        for (int s = from; s < Search::kMaxSquares; ++s) {
            if (!Search::Has(_v.AllSquares(), s)) continue;
            for (int side : {0, 1}) {
                for (bool king : {false, true}) {
                    if (!king && (kingsOnly ||
                                  Search::Has(_v.PromotionRow(static_cast<Search::Side>(side)), s)))
                        continue;
                    Search::Position q = p;
                    q.pieces[static_cast<std::size_t>(side)] |= Search::Bit(s);
                    if (king) q.kings |= Search::Bit(s);
                    Place(q, s + 1, left - 1, kingsOnly);
                }
            }
        }
    }

    std::vector<Child> Children(const Key& key) const {
        const Search::Position p = ToPosition(key);
        Search::MoveList moves;
        Search::GenerateMoves(_v, p, moves);
        std::vector<Child> children;
        for (const Search::Move& m : moves) {
            const Search::Position c = Search::PlayUnhashed(_v, p, m);
            const bool converts = m.IsCapture() || Search::Count(c.kings) != Search::Count(p.kings);
            const bool none = Search::Count(c.pieces[c.toMove]) == 0;
            children.push_back(
                {none ? nullptr : &_states.at({c.pieces[0], c.pieces[1], c.kings, c.toMove}),
                 converts});
        }
        return children;
    }
    static int ResultOf(const Child& c) { return c.state == nullptr ? -1 : c.state->result; }

    int Result(const Key& key) const {
        bool allWon = true;
        for (const Child& c : Children(key)) {
            if (ResultOf(c) < 0) return 1;
            allWon = allWon && ResultOf(c) > 0;
        }
        return allWon ? -1 : 0;
    }

    // Gives the positions at this many plies from conversion their distance: a win that
    // converts now or moves to a loss one ply nearer; a loss whose every move converts or
    // goes to a win known to be nearer, at least one exactly one ply nearer.
    void Distances(int level) {
        for (auto& [key, statePointer] : _pending) {
            State& state = *statePointer;
            const std::vector<Child> children = Children(key);
            if (state.result > 0) {
                for (const Child& c : children) {
                    const bool lost = ResultOf(c) < 0;
                    if (lost &&
                        (c.converts ? level == 1 : level >= 1 && c.state->distance == level - 1)) {
                        state.distance = level;
                    }
                }
            } else if (children.empty()) {
                if (level == 0) state.distance = 0;
            } else if (level >= 1) {
                int farthest = 1;
                bool known = true;
                for (const Child& c : children) {
                    if (c.converts) continue;
                    known = known && c.state->distance >= 0 && c.state->distance <= level - 1;
                    if (known) farthest = std::max(farthest, c.state->distance + 1);
                }
                if (known && farthest == level) state.distance = level;
            }
        }
        std::erase_if(_pending, [](const auto& entry) { return entry.second->distance >= 0; });
    }

    const Search::Variant& _v;
    std::unordered_map<Key, State, KeyHash> _states;
    std::vector<std::pair<Key, State*>> _pending;  // won or lost, no distance yet
};

struct CrossCheck {
    const char* rule;
    int pieces;
    bool kingsOnly;
};

void ExpectSameAsPlainSolver(const CrossCheck& c) {
    const Search::Variant& v = VariantOf(c.rule);
    const Database& db = Tables(c.rule, c.pieces, c.kingsOnly);
    const ForwardSolver plain(v, c.pieces, c.kingsOnly);
    int checked = 0, differ = 0;
    plain.ForEach([&](const Search::Position& p, Value expected) {
        ++checked;
        const std::optional<Value> got = db.Lookup(p);
        if ((!got || *got != expected) && ++differ <= 3) {
            ADD_FAILURE() << c.rule << " " << Search::ToFen(v, p) << ": tables "
                          << (got ? int(*got) : -1) << ", plain " << int(expected);
        }
    });
    EXPECT_EQ(differ, 0) << c.rule;
    EXPECT_GT(checked, 1000) << c.rule;
}

// Every position of up to three pieces: value and distance. Kings that step; flying kings
// on 10x10 (kings only: men there make the plain solver slow).
TEST(EndgameGenerator, AgreesWithAPlainForwardSolverOnEveryPosition) {
    for (const CrossCheck& c :
         {CrossCheck{"english", 3, false}, CrossCheck{"international", 3, true}}) {
        ExpectSameAsPlainSolver(c);
    }
}

// The other 8x8 capture rules: men that spare kings, men capturing backwards, light
// corners, the king's priority; and flying kings on 12x12.
TEST(EndgameGenerator, AgreesWithAPlainForwardSolverOnEveryPositionLong) {
    for (const CrossCheck& c :
         {CrossCheck{"italian", 3, false}, CrossCheck{"brazilian", 3, false},
          CrossCheck{"portuguese", 3, false}, CrossCheck{"czech", 3, false},
          CrossCheck{"canadian", 3, true}}) {
        ExpectSameAsPlainSolver(c);
    }
}

// Tables written, then damaged in the ways a disk or a copy damages them.
TEST(EndgameFiles, ADamagedTableIsRefusedWithAReasonAndTheRestStillServe) {
    const Search::Variant& v = VariantOf("english");
    const auto folder = TempFolder("damaged");
    {
        Database made(v);
        Endgame::GenerateOptions options;
        options.maxPieces = 3;
        options.folder = folder;
        Endgame::Generate(made, options);
    }
    const Material kk{0, 2, 0, 1};
    const auto file = Endgame::TablePath(folder, Endgame::Family(v), kk);
    const auto size = std::filesystem::file_size(file);
    struct Damage {
        const char* what;
        std::function<void()> apply;
        const char* reason;
    };
    auto flipByte = [&](std::uintmax_t at) {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(static_cast<std::streamoff>(at));
        const char c = static_cast<char>(f.get() ^ 0x40);
        f.seekp(static_cast<std::streamoff>(at));
        f.put(c);
    };
    const std::vector<Damage> damages = {
        {"a value changed", [&] { flipByte(size - 100); }, "checksum"},
        {"cut short", [&] { std::filesystem::resize_file(file, size - 1); }, "size"},
        {"a foreign file", [&] { std::ofstream(file, std::ios::trunc) << "hello"; }, "header"},
        {"another material's table",
         [&] {
             std::filesystem::copy_file(Endgame::TablePath(folder, Endgame::Family(v), kk.Mirror()),
                                        file, std::filesystem::copy_options::overwrite_existing);
         },
         "another variant or material"},
    };
    const auto good = folder / "good.egdb";
    std::filesystem::copy_file(file, good);
    const Search::Position won = Search::FromFen(v, "W:WK29,K32:BK1");
    for (const Damage& d : damages) {
        std::filesystem::copy_file(good, file, std::filesystem::copy_options::overwrite_existing);
        d.apply();
        Database db(v);
        const std::vector<std::string> problems = db.Load(folder, 3);
        ASSERT_EQ(problems.size(), 1u) << d.what;
        EXPECT_NE(problems[0].find(d.reason), std::string::npos) << d.what << ": " << problems[0];
        EXPECT_EQ(db.Find(kk), nullptr) << d.what;
        EXPECT_NE(db.Find(kk.Mirror()), nullptr) << d.what << ": the sound tables are kept";
        int score = 0;
        EXPECT_FALSE(db.Probe(won, score)) << d.what;
        // The engine plays on: the position is searched as if there were no tables.
        Search::Engine engine(v, 16);
        engine.SetEndgame(&db);
        const Search::Result result = engine.Think(won, Search::Limits{.maxDepth = 6});
        EXPECT_TRUE(result.hasMove) << d.what;
    }
    // The generator makes a damaged table again rather than trust it.
    std::filesystem::resize_file(file, size - 1);
    Database again(v);
    Endgame::GenerateOptions options;
    options.maxPieces = 3;
    options.folder = folder;
    Endgame::Generate(again, options);
    EXPECT_TRUE(Database(v).Load(folder, 3).empty());
    std::filesystem::remove_all(folder);
}

struct Piece {
    int x, y;
    Search::Side side;
    bool king;
};

// Coordinates as on the board, (0, 0) the dark corner at White's left.
Search::Position Place(const Search::Variant& v, const std::vector<Piece>& pieces,
                       Search::Side toMove) {
    Search::Position p;
    for (const Piece& piece : pieces) {
        const int s = v.SquareAt({piece.x, piece.y});
        EXPECT_GE(s, 0) << piece.x << "," << piece.y;
        p.pieces[piece.side] |= Search::Bit(s);
        if (piece.king) p.kings |= Search::Bit(s);
    }
    p.toMove = toMove;
    p.hash = Search::ComputeHash(p);
    return p;
}

constexpr Search::Side W = Search::White, B = Search::Black;
// Three kings against one, International: the lone king on the long diagonal.
const std::vector<Piece> kHeldDiagonal = {
    {1, 9, W, true}, {9, 1, W, true}, {9, 5, W, true}, {4, 4, B, true}};
// Three kings that net the lone king in two plies (a full-width search finds it too).
constexpr const char* kNetted = "B:WK25:BK33,K39,K42";

// The position of a material with the longest win, none of whose moves is a capture.
Search::Position LongestWin(const Database& db, const Material& m) {
    const std::vector<Value>& values = *db.Find(m);
    Search::Position best;
    int longest = -1;
    for (std::uint64_t i = 0; i < values.size(); ++i) {
        Search::Position p;
        if (!Endgame::IsWin(values[i]) || Endgame::Distance(values[i]) <= longest ||
            !db.Index().Decode(m, i, p))
            continue;
        if (Search::HasCapture(db.Index().Variant(), p)) continue;
        longest = Endgame::Distance(values[i]);
        best = p;
    }
    best.hash = Search::ComputeHash(best);
    return best;
}

TEST(EndgameTables, KnowKnownEndings) {
    struct Case {
        const char* what;
        const char* rule;
        Search::Position position;
        int expected;  // 1 won, 0 drawn, -1 lost for the side to move
    };
    const Search::Variant& english = VariantOf("english");
    const Search::Variant& international = VariantOf("international");
    const std::vector<Case> cases = {
        {"two kings against one in the double corner", "english",
         Search::FromFen(english, "W:WK29,K32:BK1"), 1},
        {"the lone king's side of it", "english", Search::FromFen(english, "B:WK29,K32:BK1"), -1},
        {"three kings against a lone king on the long diagonal", "international",
         Place(international, kHeldDiagonal, W), 0},
        {"the same with the lone king to move", "international",
         Place(international, kHeldDiagonal, B), 0},
        {"three kings netting the lone king", "international",
         Search::FromFen(international, kNetted), 1},
        {"two kings against one", "international",
         Place(international, {{0, 0, W, true}, {9, 1, W, true}, {5, 3, B, true}}, W), 0},
    };
    for (const Case& c : cases) {
        const Database& db = std::string(c.rule) == "english" ? Tables("english", 3, false)
                                                              : Tables("international", 4, true);
        const std::optional<Value> value = db.Lookup(c.position);
        ASSERT_TRUE(value) << c.what;
        const int result = Endgame::IsWin(*value) ? 1 : Endgame::IsLoss(*value) ? -1 : 0;
        EXPECT_EQ(result, c.expected) << c.what << " (" << int(*value) << ")";
    }
}

struct PlayedOut {
    std::optional<Search::Side> winner;
    int plies = 0;
};

// The attacker searches with the tables; the defender with or without them.
PlayedOut PlayOut(const Search::Variant& v, const Database& db, Search::Position p,
                  bool defenderKnows, int maxPlies) {
    const Search::Side attacker = p.toMove;
    Search::Engine attack(v, 16), defend(v, 16);
    attack.SetEndgame(&db);
    if (defenderKnows) defend.SetEndgame(&db);
    Search::GameHistory history;
    history.Add(p);
    PlayedOut played;
    for (; played.plies < maxPlies; ++played.plies) {
        Search::MoveList moves;
        Search::GenerateMoves(v, p, moves);
        if (moves.empty()) {
            played.winner = Search::Opponent(p.toMove);
            return played;
        }
        const std::vector<std::uint64_t>& seen = history.Hashes();
        Search::Engine& engine = p.toMove == attacker ? attack : defend;
        p = Search::Play(
            v, p,
            engine.Think(p, Search::Limits{.maxNodes = 30000}, {seen.begin(), seen.end() - 1})
                .best);
        history.Add(p);
    }
    return played;
}

TEST(EndgameEngine, ConvertsAWonEndingWithinTheMoveLimit) {
    struct Case {
        const char* what;
        const char* rule;
        Search::Position start;
        const Database* db;
        int maxPlies;  // the variant's limit for the ending, both sides' moves
    };
    const Search::Variant& english = VariantOf("english");
    const std::vector<Case> cases = {
        // 40 moves each without a man's step or a capture.
        {"two kings against one, English", "english", Search::FromFen(english, "W:WK29,K32:BK1"),
         &Tables("english", 3, false), 80},
        // Three kings against one, the longest win there is: drawn after 16 moves each.
        {"three kings against one, International", "international",
         LongestWin(Tables("international", 4, true), {0, 3, 0, 1}),
         &Tables("international", 4, true), 32},
    };
    for (const Case& c : cases) {
        // Far enough from conversion that a short search alone would not see it through.
        ASSERT_GE(Endgame::Distance(*c.db->Lookup(c.start)), 11) << c.what;
        for (const bool defenderKnows : {false, true}) {
            const PlayedOut played =
                PlayOut(VariantOf(c.rule), *c.db, c.start, defenderKnows, c.maxPlies);
            EXPECT_EQ(played.winner, std::optional<Search::Side>(c.start.toMove))
                << c.what
                << (defenderKnows ? ", the defender with the tables" : ", the defender searching")
                << ": still open after " << played.plies << " plies";
        }
    }
}

TEST(EndgameEngine, ScoresATableDrawAsADraw) {
    const Search::Variant& v = VariantOf("international");
    const Database& db = Tables("international", 4, true);
    Search::Engine engine(v, 16);
    engine.SetEndgame(&db);
    const Search::Limits limits{.maxDepth = 8};
    EXPECT_EQ(engine.Think(Place(v, kHeldDiagonal, W), limits).last.score, 0);
    EXPECT_GT(engine.Think(Search::FromFen(v, kNetted), limits).last.score,
              Endgame::kKnownWin - 1000);
}

// Among kings alone every ply up to the conversion counts toward the draw rules: a win
// further away than the plies the count has left is a draw, in the probe and in the search.
TEST(EndgameEngine, AWinFurtherThanTheDrawCountIsScoredAsADraw) {
    const Search::Variant& v = VariantOf("english");
    const Database& db = Tables("english", 3, false);
    const Search::Position won = Search::FromFen(v, "W:WK29,K32:BK1");
    const int distance = Endgame::Distance(*db.Lookup(won));
    ASSERT_GE(distance, 3);
    int score = 0;
    ASSERT_TRUE(db.Probe(won, score, distance));
    EXPECT_GT(score, 0);
    ASSERT_TRUE(db.Probe(won, score, distance - 1));
    EXPECT_EQ(score, 0);
    const Search::Position lost = Search::FromFen(v, "B:WK29,K32:BK1");
    ASSERT_TRUE(db.Probe(lost, score, Endgame::Distance(*db.Lookup(lost)) - 1));
    EXPECT_EQ(score, 0);

    // The search: 40 moves each without a capture draw (80 plies), counted from the history.
    Search::Engine engine(v, 16);
    engine.SetEndgame(&db);
    auto scoreAfter = [&](int quietPlies) {
        std::vector<std::uint64_t> history;
        for (int i = 0; i < quietPlies; ++i) history.push_back(0x5EED0000u + static_cast<unsigned>(i));
        return engine.Think(won, Search::Limits{.maxDepth = 6}, history).last.score;
    };
    EXPECT_GT(scoreAfter(80 - distance), Endgame::kKnownWin - 1000);
    EXPECT_EQ(scoreAfter(80 - distance + 1), 0);
}

// Three kings against one on 10x10, sampled: the tables' win or draw against a full-width
// search deeper than the longest win there (12 plies).
TEST(EndgameEngine, AgreesWithAFullWidthSearchOnThreeKingsAgainstOneLong) {
    const Search::Variant& v = VariantOf("international");
    const Database& db = Tables("international", 4, true);
    const Material m{0, 3, 0, 1};
    std::mt19937_64 random(3);
    int wins = 0, checked = 0;
    while (checked < 10 || wins == 0) {
        Search::Position p;
        if (!db.Index().Decode(m, random() % db.Index().Size(m), p) || Search::HasCapture(v, p))
            continue;
        p.hash = Search::ComputeHash(p);
        const Value value = *db.Lookup(p);
        if (checked >= 10 && !Endgame::IsWin(value)) continue;  // until a win is among them
        Search::Engine engine(v, 20, Search::Features{.aspiration = false, .reductions = false});
        const int score = engine.Think(p, Search::Limits{.maxDepth = 13}).last.score;
        EXPECT_EQ(score > Search::kWin - 200, Endgame::IsWin(value))
            << Search::ToFen(v, p) << ": search " << score;
        ++checked;
        wins += Endgame::IsWin(value);
    }
}

}  // namespace
