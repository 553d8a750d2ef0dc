// The learned evaluation: its weights file read back exactly and refused when damaged, the
// hand-set evaluation (with one warning) when the file is missing or damaged, a score that
// turns sign with the board turned and the colours swapped, and the engine searching with it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>

#include <unistd.h>

#include "rules/asset/rules_asset.h"
#include "search/engine.h"
#include "search/learned_evaluation.h"

namespace {

// These tests build weight sets from a seeded generator, turn them into evaluations directly or by
// way of files on disk, and compare the scores with the hand-set evaluation or with a second route
// to the same number. Positions come from a small table of middle games, from random boards or
// from start positions, and a mirroring helper supplies the symmetric partner. Tests that touch
// files first make a folder object, which points an environment variable at a private directory.
// That object must outlive each write and each evaluator built from it, because its destructor
// restores the variable and deletes the files.
const Search::Variant& VariantOf(const std::string& id) {
    // The map owns each Variant through a pointer, so a reference handed out earlier stays valid
    // when later ids are added.
    static std::map<std::string, std::unique_ptr<Search::Variant>> variants;
    auto& v = variants[id];
    // The result of Find is dereferenced unchecked, so the id has to be one the default rules
    // contain.
    if (!v) v = std::make_unique<Search::Variant>(*Rules::Default().Find(id));
    return *v;
}

// Every weight set, so that a term read from the wrong place shows.
Search::LearnedWeights RandomWeights(const Search::Variant& v, std::uint32_t seed) {
    // The seed fixes the weights, so two calls with the same variant and seed agree within a run.
    // The numbers can differ between standard libraries, whose distributions are not bound to one
    // algorithm, so no test should expect a particular score from them.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> region(-400, 400), scalar(-900, 900);
    Search::LearnedWeights w;
    w.boardSize = v.BoardSize();
    // The region count comes from the variant's own layout, 35 on an 8x8 board and 63 on a 10x10
    // one, which is why a set made for one size cannot serve another.
    w.regionCount = Search::RegionLayout(v).Count();
    for (Search::PhaseWeights& ph : w.phase) {
        // The offsets reach 900 either way, so this weight runs from 124 to 1924 and never becomes
        // zero: the hand-set part keeps a share in the score.
        ph.hand = 1024 + scalar(random);
        ph.man = 800 + scalar(random);
        ph.king = 2400 + scalar(random);
        // One value for each state of each region, in a single flat vector.
        ph.regions.resize(static_cast<std::size_t>(w.regionCount) * Search::kRegionStates);
        for (auto& value : ph.regions) value = static_cast<std::int16_t>(region(random));
    }
    return w;
}

// The board turned half round with the colours swapped; the side to move kept or swapped.
Search::Position Mirror(const Search::Variant& v, const Search::Position& p, bool swapMover) {
    Search::Position m;
    const int n = v.BoardSize();
    for (Search::Bits set = p.Occupied(); set != 0;) {
        const int s = Search::PopLowest(set);
        const VecInt c = v.Coordinate(s);
        // On an 8x8 board (2, 1) goes to (5, 6). With an even board size x + y keeps its parity
        // under this turn, so a playable square lands on a playable square.
        const int t = v.SquareAt({n - 1 - c.x, n - 1 - c.y});
        // Colours are swapped here: what was Black is placed as White and the other way round.
        // Kings stay kings.
        const Search::Side side =
            Search::Has(p.pieces[Search::Black], s) ? Search::White : Search::Black;
        m.pieces[side] |= Search::Bit(t);
        if (Search::Has(p.kings, s)) m.kings |= Search::Bit(t);
    }
    m.toMove = swapMover ? Search::Opponent(p.toMove) : p.toMove;
    // The bitboards were filled directly, so the hash has to be computed afterwards, once the
    // pieces and the side to move are final.
    m.hash = Search::ComputeHash(m);
    return m;
}

// A folder of its own per test, as DRAUGHTS_ASSETS_DIR, so each sees a first read.
class AssetsFolder {
public:
    // The process id in the name keeps test processes running side by side out of each other's
    // folders; within one process the name must differ from test to test.
    explicit AssetsFolder(const std::string& name)
        : _path(std::filesystem::temp_directory_path() /
                ("learned-eval-" + name + "-" + std::to_string(::getpid()))) {
        // Clears what an earlier run with the same process id may have left behind, so that a test
        // expecting a missing file finds none.
        std::filesystem::remove_all(_path);
        std::filesystem::create_directories(_path / "eval");
        const char* old = std::getenv("DRAUGHTS_ASSETS_DIR");
        // Copied into a string before setenv runs, since changing the variable may invalidate the
        // pointer getenv returned.
        if (old != nullptr) _old = old;
        ::setenv("DRAUGHTS_ASSETS_DIR", _path.c_str(), 1);
    }
    ~AssetsFolder() {
        // An empty string stands for a variable that was not set before. One that was set but
        // empty is therefore removed too, not restored as empty.
        if (_old.empty())
            ::unsetenv("DRAUGHTS_ASSETS_DIR");
        else
            ::setenv("DRAUGHTS_ASSETS_DIR", _old.c_str(), 1);
        // Removes the weights files as well, so a path from Weights() must not be read after this
        // object is gone.
        std::filesystem::remove_all(_path);
    }
    // Only builds the path, for example eval/10x10.weights for size 10; the file exists once a
    // test writes it. Callers also use its parent path to place a file named after a variant.
    std::filesystem::path Weights(int size) const {
        return _path / "eval" / (std::to_string(size) + "x" + std::to_string(size) + ".weights");
    }

private:
    std::filesystem::path _path;
    std::string _old;
};

// Pairs of variant id and position. Other tests pick rows by number (0, 2 and 3), so new positions
// belong at the end and the order must stay.
const char* const kMiddleGames[][2] = {
    {"english", "B:W18,19,21,23,24,26,29,30,31,32:B1,2,3,4,6,7,9,10,11,12"},
    {"english", "W:WK3,19,21,24,26,29:B2,K10,11,14,17"},
    {"international",
     "B:W27,28,31,32,33,34,35,36,38,39,40,41,42,43,44,45,46,47,48,49:B1,2,3,4,5,6,7,8,9,10,11,12,"
     "13,14,16,17,18,19,20,23"},
    {"international", "W:W25,28,32,K37,38,43:B7,12,14,K19,20,24"},
    {"canadian", "B:W40,45,51,52,56,60,63,70:B3,9,14,15,K22,27,33"},
};

}  // namespace

// Random weights make this strict: a region looked up under the wrong index or with the colours
// confused would change one of the two mirrored scores and not the other.
TEST(LearnedEvaluation, ScoresOppositeForTheBoardTurnedAndTheColoursSwapped) {
    for (const auto& [id, fen] : kMiddleGames) {
        const Search::Variant& v = VariantOf(id);
        const Search::Position p = Search::FromFen(v, fen);
        const Search::LearnedEvaluation learned(
            v, std::make_shared<const Search::LearnedWeights>(RandomWeights(v, 7)));
        const Search::Evaluation hand(v);
        const int score = learned(p);
        // Guards the checks below: were the learned score merely the hand-set one, the symmetry
        // would hold without the weights being used at all.
        EXPECT_NE(score, hand(p)) << fen;
        // The same side to move on the mirrored board stands where its opponent stood.
        EXPECT_EQ(learned(Mirror(v, p, false)), -score) << id << " " << fen;
        // With the mover swapped too, it is the same game seen from the other side.
        EXPECT_EQ(learned(Mirror(v, p, true)), score) << id << " " << fen;
        // The same symmetry on the hand-set evaluation, which uses no weights. A failure here too
        // points at Mirror or the hand-set terms, not at the region tables.
        EXPECT_EQ(hand(Mirror(v, p, true)), hand(p)) << fen;
    }
    // Italian boards put the playable squares on the other colour.
    const Search::Variant& italian = VariantOf("italian");
    const Search::LearnedEvaluation learned(
        italian, std::make_shared<const Search::LearnedWeights>(RandomWeights(italian, 7)));
    const Search::Position start = Search::StartPosition(italian);
    Search::MoveList moves;
    Search::GenerateMoves(italian, start, moves);
    // One move is played first because the start position, turned round with its colours swapped,
    // is the same position again. After the move the two boards differ and the sign change means
    // something.
    const Search::Position p = Search::Play(italian, start, moves.front());
    EXPECT_EQ(learned(Mirror(italian, p, false)), -learned(p));
}

TEST(LearnedEvaluation, RegionsOfTheTurnedBoardMapOntoEachOther) {
    for (const char* id : {"english", "international", "canadian"}) {
        const Search::Variant& v = VariantOf(id);
        const Search::RegionLayout layout(v);
        const int n = v.BoardSize();
        // Gives 7 * 5 = 35 regions on 8x8, 9 * 7 = 63 on 10x10 and 11 * 9 = 99 on 12x12.
        EXPECT_EQ(layout.Count(), (n - 1) * (n - 3)) << id;
        for (int r = 0; r < layout.Count(); ++r) {
            const auto& own = layout.Squares(r);
            const auto& turned = layout.Squares(layout.Turned(r));
            for (int i = 0; i < Search::kRegionSquares; ++i) {
                const VecInt a = v.Coordinate(own[static_cast<std::size_t>(i)]);
                // Turning the board also reverses the order of squares within a region, so square
                // i is paired with the one counted from the far end: first with last, second with
                // last but one.
                const VecInt b =
                    v.Coordinate(turned[static_cast<std::size_t>(Search::kRegionSquares - 1 - i)]);
                // Two squares are images of each other under the half turn when their coordinates
                // add up to n - 1 on both axes.
                EXPECT_EQ(a.x + b.x, n - 1) << id << " region " << r;
                EXPECT_EQ(a.y + b.y, n - 1) << id << " region " << r;
            }
        }
        // Black man, empty, white man, empty reads back as empty, black, empty, white.
        EXPECT_EQ(layout.Mirrored(1 + 2 * 9), 1 * 3 + 2 * 27);
    }
}

TEST(LearnedEvaluation, ReadsEachRegionsMenSquareBySquare) {
    // Random boards: every square's digit in every region's state is what stands there.
    std::mt19937 random(12);
    for (const char* id : {"english", "italian", "international", "canadian"}) {
        const Search::Variant& v = VariantOf(id);
        const Search::RegionLayout layout(v);
        for (int trial = 0; trial < 50; ++trial) {
            Search::Position p;
            for (Search::Bits set = v.AllSquares(); set != 0;) {
                const int s = Search::PopLowest(set);
                // Of six equally likely rolls, 4 and 5 leave the square empty, 0 and 1 place a
                // man, and 2 and 3 a king; the parity picks the side. Kings are common on purpose
                // here, as they must not show up in a state.
                const unsigned roll = random() % 6;
                if (roll >= 4) continue;
                p.pieces[roll % 2] |= Search::Bit(s);
                if (roll >= 2) p.kings |= Search::Bit(s);
            }
            // States writes one byte per region, so the buffer needs layout.Count() entries. A
            // byte is enough, as four base-3 digits reach at most 80.
            std::vector<std::uint8_t> states(static_cast<std::size_t>(layout.Count()));
            layout.States(p, states.data());
            for (int r = 0; r < layout.Count(); ++r) {
                int expected = 0, power = 1;
                for (std::uint8_t square : layout.Squares(r)) {
                    // A king gives the digit 0, just as an empty square does; regions describe men
                    // only.
                    const bool man = !Search::Has(p.kings, square);
                    if (man && Search::Has(p.pieces[Search::Black], square)) expected += power;
                    if (man && Search::Has(p.pieces[Search::White], square)) expected += 2 * power;
                    // Advances on empty squares and kings too, so that a digit's weight depends on
                    // its place in the region: 1, 3, 9, 27.
                    power *= 3;
                }
                ASSERT_EQ(states[static_cast<std::size_t>(r)], expected) << id << " region " << r;
            }
        }
    }
}

TEST(LearnedEvaluation, WithOnlyTheHandSetWeightItScoresAsTheHandSetEvaluation) {
    const Search::Variant& v = VariantOf("international");
    Search::LearnedWeights w = RandomWeights(v, 3);
    for (Search::PhaseWeights& ph : w.phase) {
        // Resetting to the defaults drops the random hand, man and king weights. The equality
        // below relies on those defaults passing the hand-set score through unchanged and adding
        // nothing to it.
        ph = Search::PhaseWeights{};
        // The reset also discarded the region table, so it is filled again at full size: zeros
        // contribute nothing, but the table must still match the region count.
        ph.regions.assign(static_cast<std::size_t>(w.regionCount) * Search::kRegionStates, 0);
    }
    const Search::LearnedEvaluation learned(v, std::make_shared<const Search::LearnedWeights>(w));
    const Search::Evaluation hand(v);
    for (const auto& [id, fen] : kMiddleGames) {
        // The weights and both evaluations belong to the 10x10 board, so rows of other variants
        // are left out. The id is a C string, and the conversion makes this compare text and not
        // pointers.
        if (std::string(id) != "international") continue;
        const Search::Position p = Search::FromFen(v, fen);
        EXPECT_EQ(learned(p), hand(p)) << fen;
    }
}

TEST(WeightsFile, ReadsBackWhatWasWritten) {
    const Search::Variant& v = VariantOf("canadian");
    const Search::LearnedWeights w = RandomWeights(v, 11);
    const AssetsFolder folder("roundtrip");
    Search::WriteWeights(w, folder.Weights(12));
    const Search::LearnedWeights back = Search::ReadWeights(folder.Weights(12));
    EXPECT_EQ(back.boardSize, 12);
    EXPECT_EQ(back.regionCount, w.regionCount);
    for (int ph = 0; ph < 2; ++ph) {
        EXPECT_EQ(back.phase[ph].hand, w.phase[ph].hand);
        EXPECT_EQ(back.phase[ph].man, w.phase[ph].man);
        EXPECT_EQ(back.phase[ph].king, w.phase[ph].king);
        EXPECT_EQ(back.phase[ph].regions, w.phase[ph].regions);
    }
    // The file holds the encoded bytes and nothing else, so the damage tests can work on
    // EncodeWeights output in memory and still speak for files.
    EXPECT_EQ(std::filesystem::file_size(folder.Weights(12)), Search::EncodeWeights(w).size());
}

TEST(WeightsFile, RefusesDamage) {
    const Search::Variant& v = VariantOf("english");
    const std::vector<std::uint8_t> good = Search::EncodeWeights(RandomWeights(v, 5));
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* message;
    };
    // The expected messages also pin the order of the checks. Changing byte 0, 4 or 8 spoils the
    // checksum as well, yet the magic, version and size must be reported; likewise a wrong length
    // is named before the checksum is compared.
    const Case cases[] = {
        {"another magic", [](auto& b) { b[0] = 'X'; }, "not a weights file"},
        {"a later version", [](auto& b) { b[4] = 2; }, "format version 2"},
        {"another board size", [](auto& b) { b[8] = 10; }, "does not fit"},
        {"a flipped bit", [](auto& b) { b[100] ^= 0x10; }, "checksum"},
        {"a wrong checksum", [](auto& b) { b.back() ^= 1; }, "checksum"},
        {"cut short", [](auto& b) { b.resize(b.size() - 7); }, "bytes, not"},
        {"a byte too many", [](auto& b) { b.push_back(0); }, "bytes, not"},
        {"empty", [](auto& b) { b.clear(); }, "not a weights file"},
    };
    // The undamaged bytes must decode, or the refusals below would prove nothing.
    EXPECT_NO_THROW(Search::DecodeWeights(good));
    // Well formed, but a weight beyond what the evaluation's 16-bit table holds.
    Search::LearnedWeights wild = Search::DecodeWeights(good);
    // One step past the limit, in the second phase and in the middle of the table, so a check that
    // looks only at the first phase or the first entries is caught.
    wild.phase[1].regions[40] = Search::kRegionLimit + 1;
    EXPECT_THROW(Search::DecodeWeights(Search::EncodeWeights(wild)), std::runtime_error);
    // The limit is enforced for weights that never were in a file too. The exception type tells
    // the two apart: runtime_error for bytes that cannot be read, invalid_argument for weights
    // handed over in memory.
    EXPECT_THROW(Search::LearnedEvaluation(v, std::make_shared<const Search::LearnedWeights>(wild)),
                 std::invalid_argument);
    for (const Case& c : cases) {
        // A fresh copy for each case, so that damage does not add up from one to the next.
        std::vector<std::uint8_t> bytes = good;
        c.damage(bytes);
        try {
            Search::DecodeWeights(bytes);
            // Reached only if decoding did not throw.
            ADD_FAILURE() << c.what << " was read";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
}

TEST(WeightsFile, MissingOrDamagedFallsBackToTheHandSetEvaluationWithOneWarning) {
    const Search::Variant& v = VariantOf("international");
    const Search::Position p = Search::FromFen(v, kMiddleGames[3][1]);
    const Search::Evaluation hand(v);
    // The first pass leaves the eval folder empty; the second puts a file there with one bit
    // flipped.
    for (const bool present : {false, true}) {
        const AssetsFolder folder(present ? "damaged" : "missing");
        if (present) {
            std::vector<std::uint8_t> bytes = Search::EncodeWeights(RandomWeights(v, 2));
            bytes[200] ^= 1;
            // The stream is a temporary, destroyed at the end of this statement, so the bytes are
            // flushed and the file closed before an evaluator opens it.
            std::ofstream(folder.Weights(10), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        }
        // Capture has to start before the first evaluator is built, as the warning is printed
        // while constructing it. The second evaluator meets the same bad file and must stay
        // silent.
        testing::internal::CaptureStderr();
        const Search::Evaluator first(v, Search::EvaluationChoice::Learned);
        const Search::Evaluator second(v, Search::EvaluationChoice::Learned);
        const std::string warnings = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(first.Learned());
        EXPECT_FALSE(second.Learned());
        EXPECT_EQ(first(p), hand(p));
        EXPECT_NE(warnings.find(present ? "checksum" : "cannot open"), std::string::npos)
            << warnings;
        // First and last occurrence coincide when the word appears at most once. That something
        // was printed at all is shown by the reason looked for just above.
        EXPECT_EQ(warnings.find("warning"), warnings.rfind("warning")) << "warned more than once:\n"
                                                                       << warnings;
    }
}

TEST(WeightsFile, AGoodFileIsLoadedForItsBoardSize) {
    const Search::Variant& v = VariantOf("international");
    const AssetsFolder folder("good");
    const Search::LearnedWeights w = RandomWeights(v, 9);
    Search::WriteWeights(w, folder.Weights(10));
    // Files for the other two sizes lie beside the right one, so that picking by anything but the
    // board size would change the score or fail to load.
    Search::WriteWeights(RandomWeights(VariantOf("english"), 9), folder.Weights(8));
    Search::WriteWeights(RandomWeights(VariantOf("canadian"), 9), folder.Weights(12));
    const Search::Position p = Search::FromFen(v, kMiddleGames[2][1]);
    testing::internal::CaptureStderr();
    const Search::Evaluator loaded(v, Search::EvaluationChoice::Learned);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(loaded.Learned());
    EXPECT_EQ(loaded(p),
              Search::LearnedEvaluation(v, std::make_shared<const Search::LearnedWeights>(w))(p));
    // A good file is at hand, but an explicit choice of the hand-set evaluation wins over it.
    EXPECT_FALSE(Search::Evaluator(v, Search::EvaluationChoice::HandSet).Learned());
    // By default, only where the weights won their match.
    const std::map<std::string, bool> byDefault = {
        {"international", true}, {"english", true},    {"american", true},
        {"italian", true},       {"portuguese", true}, {"brazilian", true},
        {"czech", true},         {"canadian", false}};
    // Files for all three sizes are in the folder, so canadian's false comes from the default
    // choice and not from a missing file. The 8x8 variants here share the one 8x8 file, none
    // having its own.
    for (const auto& [id, learned] : byDefault) {
        EXPECT_EQ(Search::LearnedByDefault(VariantOf(id)), learned) << id;
        EXPECT_EQ(Search::Evaluator(VariantOf(id)).Learned(), learned) << id;
    }
}

// Italian's playable squares are the other colour, so the 8x8 file's regions do not fit it:
// a file of its own is read instead, and when that one is damaged the hand-set evaluation
// plays, not the board size's weights.
TEST(WeightsFile, AVariantReadsAFileOfItsOwnBeforeItsBoardSizes) {
    const Search::Variant& italian = VariantOf("italian");
    const Search::Variant& english = VariantOf("english");
    const Search::LearnedWeights family = RandomWeights(english, 3);
    const Search::LearnedWeights own = RandomWeights(italian, 4);
    auto learned = [](const Search::Variant& v, const Search::LearnedWeights& w) {
        return Search::LearnedEvaluation(v, std::make_shared<const Search::LearnedWeights>(w));
    };
    const Search::Position p = Search::FromFen(italian, kMiddleGames[0][1]);
    const Search::Position q = Search::FromFen(english, kMiddleGames[0][1]);
    // The two weight sets must score this position differently, or the equalities below could not
    // tell which file was read.
    ASSERT_NE(learned(italian, own)(p), learned(italian, family)(p));
    {
        // Each block has its own folder, whose destructor restores the variable at the closing
        // brace; the next block then starts without the files of the last.
        const AssetsFolder folder("own");
        Search::WriteWeights(family, folder.Weights(8));
        EXPECT_EQ(Search::Evaluator(italian, Search::EvaluationChoice::Learned)(p),
                  learned(italian, family)(p))
            << "without a file of its own, the board size's";
    }
    {
        const AssetsFolder folder("own-present");
        Search::WriteWeights(family, folder.Weights(8));
        // The variant's file sits in the same eval folder and is named after the variant's id, not
        // its size.
        Search::WriteWeights(own, folder.Weights(8).parent_path() / "italian.weights");
        testing::internal::CaptureStderr();
        const Search::Evaluator italianEval(italian, Search::EvaluationChoice::Learned);
        const Search::Evaluator englishEval(english, Search::EvaluationChoice::Learned);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(Search::WeightsPath(italian).filename(), "italian.weights");
        EXPECT_EQ(italianEval(p), learned(italian, own)(p));
        // English has no file of its own here, so Italian's must leave it on the 8x8 weights.
        EXPECT_EQ(englishEval(q), learned(english, family)(q));
    }
    {
        const AssetsFolder folder("own-damaged");
        Search::WriteWeights(family, folder.Weights(8));
        // Four bytes cannot hold a weights file, so Italian's own file exists but is refused,
        // while a readable 8x8 file lies next to it as the tempting wrong answer.
        std::ofstream(folder.Weights(8).parent_path() / "italian.weights") << "DRWT";
        testing::internal::CaptureStderr();
        const Search::Evaluator italianEval(italian, Search::EvaluationChoice::Learned);
        const std::string warnings = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(italianEval.Learned());
        EXPECT_EQ(italianEval(p), Search::Evaluation(italian)(p));
        EXPECT_NE(warnings.find("italian.weights"), std::string::npos) << warnings;
        EXPECT_NE(warnings.find("hand-set evaluation plays"), std::string::npos) << warnings;
    }
}

TEST(WeightsFile, WeightsOfAnotherBoardAreRefused) {
    const Search::Variant& v = VariantOf("international");
    // The set is made for 8x8, with 35 regions, where this variant's layout has 63. Accepting it
    // would mean reading past the end of the region table.
    EXPECT_THROW(Search::LearnedEvaluation(v, std::make_shared<const Search::LearnedWeights>(
                                                  RandomWeights(VariantOf("english"), 1))),
                 std::invalid_argument);
}

TEST(LearnedEvaluation, TheEngineSearchesWithTheChosenEvaluation) {
    const Search::Variant& v = VariantOf("international");
    const Search::Position p = Search::StartPosition(v);
    Search::Limits limits;
    limits.maxDepth = 6;
    // Builds a new engine on each call, so no search profits from a table filled by the one before
    // and the node counts can be compared.
    auto think = [&](Search::EvaluationChoice choice,
                     std::shared_ptr<const Search::LearnedWeights> w) {
        Search::Features f;
        f.evaluation = choice;
        f.weights = std::move(w);
        Search::Engine engine(v, 16, f);
        return engine.Think(p, limits);
    };
    // Only the region count of this set survives the loop below; the random values are replaced so
    // that the learned path yields the hand-set score.
    Search::LearnedWeights handOnly = RandomWeights(v, 1);
    for (Search::PhaseWeights& ph : handOnly.phase) {
        ph = Search::PhaseWeights{};
        ph.regions.assign(static_cast<std::size_t>(handOnly.regionCount) * Search::kRegionStates,
                          0);
    }
    const Search::Result hand = think(Search::EvaluationChoice::HandSet, nullptr);
    const Search::Result same = think(Search::EvaluationChoice::Learned,
                                      std::make_shared<const Search::LearnedWeights>(handOnly));
    const Search::Result other =
        think(Search::EvaluationChoice::Learned,
              std::make_shared<const Search::LearnedWeights>(RandomWeights(v, 4)));
    EXPECT_EQ(same.last.score, hand.last.score);
    // Equal node counts are a finer test than equal scores: a single differing leaf score would be
    // likely to change a cutoff and with it the size of the tree.
    EXPECT_EQ(same.last.nodes, hand.last.nodes);
    // Makes sure the tree is large enough for the equal counts to mean something.
    EXPECT_GT(hand.last.nodes, 1000u);
    // Shows that the weights passed in the features do reach the search.
    EXPECT_NE(other.last.nodes, hand.last.nodes);
}

TEST(LearnedEvaluation, EndingsOfKingsAloneKeepTheHandSetScore) {
    struct Case {
        const char* rule;
        const char* fen;
        bool handSet;
    };
    // The cases come close to the rule's edge: in the last two, one added black man turns an
    // ending scored by hand into one where the learned weights count.
    const Case cases[] = {
        {"international", "W:WK3,K28,K45:BK23", true},       // three kings against one
        {"international", "B:WK3,28:BK23", true},            // a lone king against a king and a man
        {"international", "B:WK3,28,33,39:BK23,K5", false},  // two kings: the men count
        {"english", "W:WK3,K28:BK23", true},
        {"english", "W:WK3,K28:BK23,10", false},
    };
    for (const Case& c : cases) {
        const Search::Variant& v = VariantOf(c.rule);
        const Search::Position p = Search::FromFen(v, c.fen);
        const Search::LearnedEvaluation learned(
            v, std::make_shared<const Search::LearnedWeights>(RandomWeights(v, 8)));
        EXPECT_EQ(learned.HandSetEnding(p), c.handSet) << c.fen;
        // Checks both directions at once: the scores must agree where handSet is true and differ
        // where it is false. With random weights an equal score is otherwise improbable, though a
        // new position or seed could hit one by chance.
        EXPECT_EQ(learned(p) == Search::Evaluation(v)(p), c.handSet) << c.fen;
    }
}
