// The trainer on a few hundred positions of English draughts: games that do not depend on
// the threads, samples (with a search's score where asked) read back from their file, a fit
// that lowers the log-loss and writes weights the engine scores exactly as the trainer
// measured them, and a search score blended into the label.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "rules/asset/rules_asset.h"
#include "search/engine.h"
#include "search/move_generator.h"
#include "trainer.h"

namespace {

const Search::Variant& English() {
    static const Search::Variant v(*Rules::Default().Find("english"));
    return v;
}

Training::GenerateOptions SmallRun(int threads) {
    Training::GenerateOptions o;
    o.openings = {Search::StartPosition(English())};
    o.games = 40;
    o.nodes = 500;
    o.threads = threads;
    o.seed = 5;
    return o;
}

std::filesystem::path TempFile(const std::string& name) {
    return std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
}

const std::vector<Training::Sample>& Samples() {
    static const std::vector<Training::Sample> samples = Training::Generate(English(), SmallRun(2));
    return samples;
}

}  // namespace

TEST(TrainerGames, KeepQuietPositionsLabelledByResultWhateverTheThreads) {
    const std::vector<Training::Sample>& two = Samples();
    int played = 0;
    const std::vector<Training::Sample> one = Training::Generate(English(), SmallRun(1), &played);
    EXPECT_EQ(played, 40);
    ASSERT_GE(two.size(), 200u);
    ASSERT_LE(two.size(), 40u * 8);
    ASSERT_EQ(one.size(), two.size());
    int decided = 0;
    for (std::size_t i = 0; i < one.size(); ++i) {
        EXPECT_EQ(one[i].position.hash, two[i].position.hash) << i;
        EXPECT_EQ(one[i].result, two[i].result) << i;
        EXPECT_FALSE(Search::HasCapture(English(), two[i].position))
            << Search::ToFen(English(), two[i].position);
        decided += two[i].result != 0.5f;
    }
    EXPECT_GT(decided, 0) << "every game drawn: the results are not read";
}

TEST(TrainerSamples, ReadBackFromTheirFileAndBadLinesAreNamed) {
    const std::filesystem::path path = TempFile("samples");
    Training::WriteSamples(English(), Samples(), path);
    const std::vector<Training::Sample> back = Training::ReadSamples(English(), path);
    ASSERT_EQ(back.size(), Samples().size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].position.hash, Samples()[i].position.hash);
        EXPECT_EQ(back[i].result, Samples()[i].result);
    }
    for (const char* bad :
         {"B:W21:B1 2", "B:W21:B1", "B:W99:B1 1", "B:W21:B1 1 x", "B:W21:B1 1 20 3"}) {
        std::ofstream(path) << "B:W21:B1 1\n" << bad << "\n";
        try {
            Training::ReadSamples(English(), path);
            ADD_FAILURE() << bad << " was read";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(":2: "), std::string::npos) << e.what();
        }
    }
    std::filesystem::remove(path);
}

TEST(TrainerFit, LowersTheLogLossAndWritesWeightsTheEngineReads) {
    Training::FitOptions options;
    options.epochs = 30;
    Training::FitReport report;
    const Search::LearnedWeights weights = Training::Fit(English(), Samples(), options, report);
    EXPECT_GT(report.k, 10);
    EXPECT_GT(report.trained, 150u);
    EXPECT_GT(report.held, 5u);
    EXPECT_LT(report.trainAfter, report.trainBefore - 0.01);
    EXPECT_LE(report.validationAfter, report.validationBefore);

    const std::filesystem::path path = TempFile("weights");
    Search::WriteWeights(weights, path);
    const Search::LearnedWeights back = Search::ReadWeights(path);
    std::filesystem::remove(path);
    EXPECT_EQ(back.phase[0].regions, weights.phase[0].regions);
    EXPECT_EQ(back.phase[1].regions, weights.phase[1].regions);
    // The engine's integer evaluation of the file gives the loss the fit measured in floating
    // point, up to the rounding of the weights.
    // The positions fitted: all but every 20th, and but the endings left to the hand-set score.
    const Search::LearnedEvaluation eval(English(),
                                         std::make_shared<const Search::LearnedWeights>(back));
    std::vector<Training::Sample> trained;
    for (std::size_t i = 0; i < Samples().size(); ++i) {
        if (i % 20 != 19 && !eval.HandSetEnding(Samples()[i].position))
            trained.push_back(Samples()[i]);
    }
    EXPECT_NEAR(Training::LogLoss(English(), back, trained, report.k), report.trainAfter, 0.003);
    Search::LearnedWeights handOnly = back;
    for (Search::PhaseWeights& ph : handOnly.phase) {
        ph = Search::PhaseWeights{};
        ph.regions.assign(back.phase[0].regions.size(), 0);
    }
    EXPECT_NEAR(Training::LogLoss(English(), handOnly, trained, report.k), report.trainBefore,
                0.003);
}

// The label search: a score for Black of every kept position, the engine's own answer there
// (the history before it rarely matters), written and read back with the sample.
TEST(TrainerGames, ScoreEachKeptPositionWithABiggerSearchForBlack) {
    Training::GenerateOptions o = SmallRun(2);
    o.games = 8;
    o.labelNodes = 3000;
    o.evaluation = Search::EvaluationChoice::HandSet;
    const std::vector<Training::Sample> samples = Training::Generate(English(), o);
    ASSERT_GE(samples.size(), 30u);
    Search::Features handSet;
    handSet.evaluation = Search::EvaluationChoice::HandSet;
    Search::Engine engine(English(), 16, handSet);
    int same = 0, whiteToMove = 0;
    for (const Training::Sample& s : samples) {
        ASSERT_TRUE(s.scored);
        Search::Limits limits;
        limits.maxNodes = o.labelNodes;
        const int score = engine.Think(s.position, limits, std::vector<std::uint64_t>{}).last.score;
        same += s.score == (s.position.toMove == Search::Black ? score : -score);
        whiteToMove += s.position.toMove == Search::White && score != 0;
    }
    EXPECT_GT(whiteToMove, 5) << "the side to move never turned the score";
    EXPECT_GE(same * 10, static_cast<int>(samples.size()) * 9);

    const std::filesystem::path path = TempFile("scored");
    Training::WriteSamples(English(), samples, path);
    const std::vector<Training::Sample> back = Training::ReadSamples(English(), path);
    std::filesystem::remove(path);
    ASSERT_EQ(back.size(), samples.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_TRUE(back[i].scored);
        EXPECT_EQ(back[i].score, samples[i].score);
    }
}

// A blended label moves the weights, but the losses reported stay those of the game results,
// so fits of different blends compare; rows without a score keep the result alone.
TEST(TrainerFit, BlendsTheSearchScoreIntoTheLabelOnlyWhereThereIsOne) {
    std::vector<Training::Sample> scored = Samples();
    for (Training::Sample& s : scored) {
        s.scored = true;
        s.score = s.result == 0.5f ? 0 : (s.result == 1.0f ? -300 : 300);  // against the result
    }
    Training::FitOptions options;
    options.epochs = 10;
    options.k = 150;
    Training::FitReport plain, blended, unscored;
    const Search::LearnedWeights a = Training::Fit(English(), scored, options, plain);
    options.blend = 0.7;
    const Search::LearnedWeights b = Training::Fit(English(), scored, options, blended);
    const Search::LearnedWeights c = Training::Fit(English(), Samples(), options, unscored);
    EXPECT_EQ(blended.trainBefore, plain.trainBefore);
    EXPECT_EQ(blended.validationBefore, plain.validationBefore);
    // Labels pulled against the results fit the results worse.
    EXPECT_GT(blended.trainAfter, plain.trainAfter + 0.01);
    EXPECT_NE(a.phase[0].regions, b.phase[0].regions);
    EXPECT_EQ(a.phase[0].regions, c.phase[0].regions);
    EXPECT_EQ(unscored.trainAfter, plain.trainAfter);
}
