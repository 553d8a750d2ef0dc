// Rule records, the shared list and the loader of assets/rules.json.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "rules/asset/rules_asset.h"

TEST(Rule, CreatedWithNothingSetContinuesPawnJumpsAndHasEveryOtherFlagOff) {
    const Rule rule;
    EXPECT_TRUE(rule.ContinuePawnJumpAtBoardEnd());
    EXPECT_FALSE(rule.IsBlackCorners());
    EXPECT_FALSE(rule.AllowBackwardCutForPawns());
    EXPECT_FALSE(rule.AllowPawnCutLead());
    EXPECT_FALSE(rule.IsQueen());
    EXPECT_FALSE(rule.CanLeadMoveMultiBox());
    EXPECT_FALSE(rule.IsLeadCutEndPositionFixed());
    EXPECT_EQ(rule.BoardSize(), 0);
    EXPECT_EQ(rule.PawnInitialRowCount(), 0);
    EXPECT_TRUE(rule.CutOrders().empty());
    EXPECT_TRUE(rule.Id().empty());
    EXPECT_EQ(rule.PawnMovementType(), PawnMovementType::Corner);
}

TEST(Rules, DefaultIsOneSharedListOfTheEightVariantsInDisplayOrder) {
    const Rules& rules = Rules::Default();
    EXPECT_EQ(&rules, &Rules::Default());
    EXPECT_EQ(Rules::DEFAULT_FILE_NAME, "Rules");
    std::vector<std::string> ids, names;
    for (const Rule& rule : rules) {
        ids.push_back(rule.Id());
        names.push_back(rule.Name());
        EXPECT_LE(2 * rule.PawnInitialRowCount(), rule.BoardSize()) << rule.Id();
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"american", "international", "canadian", "brazilian",
                                             "portuguese", "italian", "english", "czech"}));
    EXPECT_EQ(names[1], "International");
    EXPECT_EQ(rules.Find("czech"), &rules[7]);
    EXPECT_EQ(rules.Find("russian"), nullptr);
}

TEST(Rules, VariantsCarryTheirFederationsSettings) {
    const Rules& rules = Rules::Default();
    const Rule& american = *rules.Find("american");
    const Rule& english = *rules.Find("english");
    EXPECT_EQ(american.BoardSize(), english.BoardSize());
    EXPECT_EQ(american.CutOrders(), english.CutOrders());
    EXPECT_EQ(american.CutOrders(), std::vector<CutOrder>{CutOrder::FreeChoice});
    EXPECT_FALSE(american.CanLeadMoveMultiBox());

    const Rule& international = *rules.Find("international");
    EXPECT_EQ(international.BoardSize(), 10);
    EXPECT_EQ(international.PawnInitialRowCount(), 4);
    EXPECT_TRUE(international.AllowBackwardCutForPawns());
    EXPECT_TRUE(international.CanLeadMoveMultiBox());
    EXPECT_FALSE(international.IsLeadCutEndPositionFixed());
    EXPECT_EQ(rules.Find("canadian")->BoardSize(), 12);

    EXPECT_FALSE(rules.Find("italian")->AllowPawnCutLead());
    EXPECT_FALSE(rules.Find("italian")->IsBlackCorners());
    EXPECT_FALSE(rules.Find("portuguese")->IsBlackCorners());
    EXPECT_EQ(rules.Find("italian")->CutOrders(),
              (std::vector<CutOrder>{CutOrder::MultipleCut, CutOrder::MultipleCutWithLead,
                                     CutOrder::MultipleLeadCut, CutOrder::CaptureKinFirst}));
}

namespace {

std::string LoadError(const std::string& text) {
    try {
        ParseRules(text, "test-rules.json");
    } catch (const RulesLoadError& e) {
        return e.what();
    }
    return "loaded";
}

}  // namespace

TEST(RulesLoader, NamesTheFileTheVariantAndTheFieldOfEveryError) {
    struct Case {
        const char* text;
        std::vector<std::string> fragments;
    };
    const Case cases[] = {
        {R"({"rules": [ {"id": "a", "boardSize": 8 )", {"test-rules.json", "malformed JSON"}},
        // Found by the rules file fuzzer: a number past a double's range.
        {R"({"rules": [{"id": "a", "boardSize": 8, "pawnInitialRowCount": 3e999}]})",
         {"test-rules.json", "malformed JSON"}},
        {R"({"rules": [{"id": "a", "boardSize": 8, "cutOrders": ["MostPieces"]}]})",
         {"test-rules.json", "'a'", "'cutOrders'", "unknown CutOrder 'MostPieces'"}},
        {R"({"rules": [{"id": "a", "boardSize": 8, "pawnMovementType": "Straight"}]})",
         {"'a'", "'pawnMovementType'", "'Straight'"}},
        {R"({"rules": [{"id": "a", "boardSize": 8}, {"id": "a", "boardSize": 10}]})",
         {"'a'", "'id'", "duplicate"}},
        {R"({"rules": [{"id": "a", "boardSize": 8, "pawnInitialRowCount": 5}]})",
         {"'a'", "'pawnInitialRowCount'", "board of 8"}},
        {R"({"rules": [{"id": "a", "boardSize": "8"}]})", {"'a'", "'boardSize'"}},
        {R"({"rules": [{"id": "huge", "boardSize": 1000, "pawnInitialRowCount": 3}]})",
         {"test-rules.json", "'huge'", "'boardSize'", "from 4 to 16, not 1000"}},
        {R"({"rules": [{"id": "a", "boardSize": 17, "pawnInitialRowCount": 3}]})",
         {"'a'", "'boardSize'", "from 4 to 16, not 17"}},
        {R"({"rules": [{"id": "a", "boardSize": 3, "pawnInitialRowCount": 1}]})",
         {"'a'", "'boardSize'", "not 3"}},
        {R"({"rules": [{"id": "a"}]})", {"'a'", "'boardSize'", "not 0"}},
        {R"({"rules": [{"id": "a", "boardSize": 8, "isQueenn": true}]})",
         {"'a'", "'isQueenn'", "unknown field"}},
        {R"({"rules": [{"name": "No id", "boardSize": 8}]})", {"number 1", "'id'"}},
        {R"({"rules": []})", {"'rules'", "at least one"}},
        {R"([1, 2])", {"'rules'"}},
    };
    for (const Case& c : cases) {
        const std::string message = LoadError(c.text);
        for (const std::string& fragment : c.fragments) {
            EXPECT_NE(message.find(fragment), std::string::npos)
                << "message: " << message << "\nexpected: " << fragment;
        }
    }
}

TEST(RulesLoader, AcceptsEveryBoardSizeFromFourToSixteenEvenOrOdd) {
    for (int size : {4, 5, 9, 15, 16}) {
        const std::string text = R"({"rules": [{"id": "x", "boardSize": )" +
                                 std::to_string(size) + R"(, "pawnInitialRowCount": 1}]})";
        const Rules rules = ParseRules(text, "inline");
        EXPECT_EQ(rules[0].BoardSize(), size);
    }
}

TEST(RulesLoader, ReadsEnumerationsByNameAndKeepsDefaultsForMissingFields) {
    const Rules rules = ParseRules(
        R"({"rules": [{"id": "x", "boardSize": 6, "pawnInitialRowCount": 2,
                       "cutOrders": ["CaptureKinFirst", "FreeChoice"]}]})",
        "inline");
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].CutOrders(),
              (std::vector<CutOrder>{CutOrder::CaptureKinFirst, CutOrder::FreeChoice}));
    EXPECT_TRUE(rules[0].ContinuePawnJumpAtBoardEnd());
    EXPECT_FALSE(rules[0].IsBlackCorners());
}

TEST(RulesLoader, ReportsAMissingFileByPath) {
    const std::filesystem::path missing =
        std::filesystem::temp_directory_path() / "no-such-rules.json";
    try {
        LoadRules(missing);
        FAIL() << "loaded a missing file";
    } catch (const RulesLoadError& e) {
        EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
    }
}

TEST(RulesLoader, FindsTheAssetsFolderFromTheSettingThenTheEnvironment) {
    const std::filesystem::path built = AssetsDirectory();
    EXPECT_TRUE(std::filesystem::exists(DefaultRulesFile())) << DefaultRulesFile();

    ::setenv("DRAUGHTS_ASSETS_DIR", "/opt/draughts/assets", 1);
    EXPECT_EQ(AssetsDirectory(), std::filesystem::path("/opt/draughts/assets"));
    SetAssetsDirectory("/elsewhere");
    EXPECT_EQ(DefaultRulesFile(), std::filesystem::path("/elsewhere/rules.json"));
    SetAssetsDirectory({});
    ::unsetenv("DRAUGHTS_ASSETS_DIR");
    EXPECT_EQ(AssetsDirectory(), built);
}

TEST(RulesLoader, LoadsAFileWrittenToDisk) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "draughts-rules-test.json";
    std::ofstream(file)
        << R"({"rules": [{"id": "mini", "name": "Mini", "boardSize": 4, "pawnInitialRowCount": 1}]})";
    const Rules rules = LoadRules(file);
    std::filesystem::remove(file);
    ASSERT_NE(rules.Find("mini"), nullptr);
    EXPECT_EQ(rules.Find("mini")->Name(), "Mini");
}
