// Engine matches: games end by the rules given, every move is judged by the board model,
// pairs swap colours on the same opening, a stronger setting scores more, the sequential
// test stops a match early, and another build answers over its pipes as this one plays.
#include <algorithm>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "external.h"
#include "match.h"
#include "rules/asset/rules_asset.h"

namespace {

using EngineMatch::Ending;

const Search::Variant& VariantOf(const std::string& id) {
    static std::map<std::string, std::unique_ptr<Search::Variant>> variants;
    auto& v = variants[id];
    if (!v) v = std::make_unique<Search::Variant>(*Rules::Default().Find(id));
    return *v;
}

// Always the generator's first move: deterministic, so a pair's two games are the same game
// with the players' colours swapped.
class FirstMove : public EngineMatch::Player {
public:
    explicit FirstMove(const Search::Variant& v) : _v(v) {}
    Search::Move Choose(const Search::Position& p, const std::vector<Search::Position>&) override {
        Search::MoveList moves;
        Search::GenerateMoves(_v, p, moves);
        return moves.front();
    }

private:
    const Search::Variant& _v;
};

// Never goes back to a position of the quiet run nor offers a capture while it can help it:
// the draw counts, not a repetition or a capture, end its games.
class Roamer : public EngineMatch::Player {
public:
    explicit Roamer(const Search::Variant& v) : _v(v) {}
    Search::Move Choose(const Search::Position& p, const std::vector<Search::Position>& earlier) override {
        Search::MoveList moves;
        Search::GenerateMoves(_v, p, moves);
        auto cost = [&](const Search::Move& m) {
            const Search::Position next = Search::Play(_v, p, m);
            const auto seen = std::count_if(earlier.begin(), earlier.end(),
                                            [&](const Search::Position& e) { return e.hash == next.hash; });
            return (Search::HasCapture(_v, next) ? 100 : 0) + static_cast<int>(seen);
        };
        return *std::min_element(moves.begin(), moves.end(),
                                 [&](const Search::Move& x, const Search::Move& y) { return cost(x) < cost(y); });
    }

private:
    const Search::Variant& _v;
};

// Moves a piece the way a buggy engine might: a legal step, then one square further.
class Cheat : public EngineMatch::Player {
public:
    explicit Cheat(const Search::Variant& v) : _v(v) {}
    Search::Move Choose(const Search::Position& p, const std::vector<Search::Position>&) override {
        Search::MoveList moves;
        Search::GenerateMoves(_v, p, moves);
        Search::Move m = moves.back();
        m.to = m.path[0] = static_cast<std::uint8_t>(m.from);  // stays where it is
        return m;
    }

private:
    const Search::Variant& _v;
};

EngineMatch::EngineSettings Settings(const std::string& text) {
    return EngineMatch::ParseSettings(text);
}

std::vector<Search::Position> Openings(const Search::Variant& v) {
    return EngineMatch::ReadOpenings(v, std::string(DRAUGHTS_OPENINGS_DIR) + "/" +
                                            std::to_string(v.BoardSize()) + "x" +
                                            std::to_string(v.BoardSize()) + ".txt");
}

TEST(EngineMatch, EveryVariantReadsItsFamilysOpenings) {
    for (const Rule& rule : Rules::Default()) {
        const Search::Variant& v = VariantOf(rule.Id());
        std::vector<Search::Position> openings;
        ASSERT_NO_THROW(openings = Openings(v)) << rule.Id();
        EXPECT_GE(openings.size(), 100u) << rule.Id();
        std::set<std::uint64_t> distinct;
        for (const Search::Position& p : openings) distinct.insert(p.hash);
        EXPECT_EQ(distinct.size(), openings.size()) << rule.Id() << ": an opening repeated";
    }
}

TEST(EngineMatch, AnOpeningsFileWithABadLineIsRefusedByLine) {
    const auto path = std::filesystem::temp_directory_path() / "engine_match_openings.txt";
    {
        std::ofstream out(path);
        out << "# a comment\n\nB:W1,2:B31,32\nB:W1,2:B31,99\n";
    }
    try {
        EngineMatch::ReadOpenings(VariantOf("american"), path.string());
        ADD_FAILURE() << "a square beyond the board was read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("engine_match_openings.txt:4"), std::string::npos) << e.what();
    }
    std::filesystem::remove(path);
}

TEST(EngineMatch, SettingsAreReadOrRefusedWithTheReason) {
    const EngineMatch::EngineSettings s = Settings("nodes=30000,time=0.25,depth=9,hash=16");
    EXPECT_EQ(s.limits.maxNodes, 30000u);
    EXPECT_DOUBLE_EQ(s.limits.maxSeconds, 0.25);
    EXPECT_EQ(s.limits.maxDepth, 9);
    EXPECT_EQ(s.hashBits, 16);
    for (const char* bad : {"nodes", "nodes=-1", "nodes=abc", "speed=3", "hash=16"}) {
        EXPECT_THROW(Settings(bad), std::invalid_argument) << bad;
    }
}

TEST(EngineMatch, GamesEndByNoMovesOrTheVariantsOwnDrawRules) {
    const Search::Variant& american = VariantOf("american");
    const EngineMatch::DrawRules rules;
    {
        // Kings alone shuffling come back to a position: the third time draws.
        FirstMove a(american), b(american);
        const EngineMatch::GameResult game =
            EngineMatch::PlayGame(american, Search::FromFen(american, "B:WK1:BK32"), a, b, rules);
        EXPECT_EQ(game.ending, Ending::Repetition);
        EXPECT_FALSE(game.winner);
    }
    struct Case {
        const char* rule;
        const char* fen;
        Ending ending;
        int plies;  // the variant's count, in plies
    };
    const Case cases[] = {
        {"american", "B:WK1,K2:BK31,K32", Ending::NoProgress, 80},        // 40 moves each, kings only
        {"czech", "B:WK1,K2:BK31,K32", Ending::NoProgress, 30},           // 15
        {"international", "W:WK2,K3:BK48", Ending::EndingLimit, 10},  // two kings v one: 5 moves
    };
    for (const Case& c : cases) {
        const Search::Variant& v = VariantOf(c.rule);
        Roamer a(v), b(v);
        const EngineMatch::GameResult game = EngineMatch::PlayGame(v, Search::FromFen(v, c.fen), a, b, rules);
        EXPECT_EQ(game.ending, c.ending) << c.rule;
        EXPECT_EQ(game.plies, c.plies) << c.rule;
        EXPECT_FALSE(game.winner) << c.rule;
    }
    // A man that must be taken: the game is over when White has nothing left to move.
    FirstMove a(american), b(american);
    const EngineMatch::GameResult game =
        EngineMatch::PlayGame(american, Search::FromFen(american, "B:W18:B22"), a, b, rules);
    EXPECT_EQ(game.ending, Ending::NoMoves);
    EXPECT_EQ(game.winner, Search::Black);
}

TEST(EngineMatch, AnIllegalMoveLosesTheGameAndStopsTheMatch) {
    const Search::Variant& v = VariantOf("international");
    FirstMove fair(v);
    Cheat cheat(v);
    const EngineMatch::GameResult game =
        EngineMatch::PlayGame(v, Search::StartPosition(v), fair, cheat, EngineMatch::DrawRules{});
    EXPECT_EQ(game.ending, Ending::IllegalMove);
    EXPECT_EQ(game.winner, Search::Black);
    EXPECT_NE(game.problem.find("illegal move"), std::string::npos) << game.problem;

    EngineMatch::MatchOptions options;
    options.openings = {Search::StartPosition(v)};
    options.pairs = 50;
    options.makeA = [&v] { return std::make_unique<FirstMove>(v); };
    options.makeB = [&v] { return std::make_unique<Cheat>(v); };
    const EngineMatch::MatchResult match = EngineMatch::RunMatch(v, options);
    EXPECT_FALSE(match.problems.empty());
    EXPECT_LT(match.tally.Pairs(), 50u) << "the match went on after an illegal move";
}

TEST(EngineMatch, EachPairSwapsColoursOnTheSameOpening) {
    // Deterministic players: if a pair's second game did not swap colours on the same
    // opening, a decisive game would give one player both points.
    const Search::Variant& v = VariantOf("american");
    EngineMatch::MatchOptions options;
    options.openings = Openings(v);
    options.pairs = 40;
    options.threads = 2;
    options.makeA = [&v] { return std::make_unique<FirstMove>(v); };
    options.makeB = [&v] { return std::make_unique<FirstMove>(v); };
    int reports = 0;
    const EngineMatch::MatchResult match = EngineMatch::RunMatch(v, options, [&](const EngineMatch::PairReport& pair) {
        ++reports;
        EXPECT_EQ(pair.first.ending, pair.second.ending);
        EXPECT_EQ(pair.first.plies, pair.second.plies);
    });
    EXPECT_EQ(reports, 40);
    EXPECT_EQ(match.tally.pairs[2], 40u);
    EXPECT_GT(match.tally.wins, 0u) << "no decisive game: the check above proves nothing";
    EXPECT_EQ(match.tally.wins, match.tally.losses);
}

TEST(EngineMatch, TheDeeperSettingWinsAndTheTestStopsTheMatchEarly) {
    const Search::Variant& v = VariantOf("english");
    EngineMatch::MatchOptions options;
    options.openings = Openings(v);
    options.pairs = 60;
    options.threads = 2;
    options.sprt = true;
    options.elo0 = 0;
    options.elo1 = 200;
    const EngineMatch::EngineSettings strong = Settings("depth=6"), weak = Settings("depth=1");
    options.makeA = [&v, strong] { return std::make_unique<EngineMatch::EnginePlayer>(v, strong); };
    options.makeB = [&v, weak] { return std::make_unique<EngineMatch::EnginePlayer>(v, weak); };
    const EngineMatch::MatchResult match = EngineMatch::RunMatch(v, options);
    EXPECT_TRUE(match.problems.empty());
    EXPECT_EQ(match.verdict, EngineMatch::Verdict::AcceptH1);
    EXPECT_LT(match.tally.Pairs(), 60u);
    EXPECT_GT(match.tally.wins, match.tally.losses * 3);
    EXPECT_GE(match.llr, options.bounds.Upper());
}

TEST(EngineMatch, AnotherBuildOverPipesPlaysTheSameGamesAsInProcess) {
    const Search::Variant& v = VariantOf("international");
    const EngineMatch::EngineSettings settings = Settings("nodes=3000");
    EngineMatch::EnginePlayer inside(v, settings), inside2(v, settings);
    EngineMatch::ExternalPlayer outside(v, DRAUGHTS_MATCH_PROGRAM, "nodes=3000");
    const std::vector<Search::Position> openings = Openings(v);
    for (std::size_t i = 0; i < 3; ++i) {
        const EngineMatch::GameResult local = EngineMatch::PlayGame(v, openings[i], inside, inside2, {});
        const EngineMatch::GameResult piped = EngineMatch::PlayGame(v, openings[i], inside, outside, {});
        EXPECT_TRUE(piped.problem.empty()) << piped.problem;
        EXPECT_EQ(piped.ending, local.ending) << i;
        EXPECT_EQ(piped.plies, local.plies) << i;
        EXPECT_EQ(piped.winner, local.winner) << i;
    }
}

TEST(EngineMatch, AProgramThatIsNoEngineLosesWithTheReason) {
    const Search::Variant& v = VariantOf("american");
    FirstMove fair(v);
    const auto folder = std::filesystem::temp_directory_path() / "engine_match_programs";
    std::filesystem::create_directories(folder);
    auto script = [&](const std::string& name, const std::string& answer) {
        const auto path = folder / name;
        std::ofstream(path) << "#!/bin/sh\nwhile read line; do [ \"$line\" = quit ] && exit 0; echo '"
                            << answer << "'; done\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path.string();
    };
    struct Case {
        std::string program;
        const char* reason;
    };
    const Case cases[] = {
        {script("chatty", "hello there"), "answered 'hello there'"},
        {script("offside", "move 1-5"), "move 1-5 is not legal"},
        {"/bin/true", "the engine ended"},
    };
    for (const Case& c : cases) {
        EngineMatch::ExternalPlayer broken(v, c.program, "");
        const EngineMatch::GameResult game =
            EngineMatch::PlayGame(v, Search::StartPosition(v), broken, fair, EngineMatch::DrawRules{});
        EXPECT_EQ(game.ending, Ending::IllegalMove) << c.program;
        EXPECT_EQ(game.winner, Search::White) << c.program;
        EXPECT_NE(game.problem.find(c.reason), std::string::npos) << game.problem;
    }
    EXPECT_THROW(EngineMatch::ExternalPlayer(v, "/no/such/program", ""), std::runtime_error);
    // In a match, on every thread: the match stops with the reason instead of the program.
    EngineMatch::MatchOptions options;
    options.openings = {Search::StartPosition(v)};
    options.threads = 2;
    options.makeA = [&v] { return std::make_unique<FirstMove>(v); };
    options.makeB = [&v] { return std::make_unique<EngineMatch::ExternalPlayer>(v, "/no/such/program", ""); };
    const EngineMatch::MatchResult match = EngineMatch::RunMatch(v, options);
    EXPECT_EQ(match.tally.Games(), 0u);
    ASSERT_EQ(match.problems.size(), 2u);
    EXPECT_NE(match.problems[0].find("/no/such/program"), std::string::npos) << match.problems[0];
    std::filesystem::remove_all(folder);
}

}  // namespace
