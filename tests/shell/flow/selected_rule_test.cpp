#include <gtest/gtest.h>

#include <string>

#include "flow_fixture.h"
#include "shell/pref_manager.h"

namespace FlowTests {
namespace {

using SelectedRule = FlowTest;

TEST_F(SelectedRule, WithNothingStoredItIsTheFirstRuleAndNothingIsWritten) {
    ASSERT_GE(GameManager::Rules().size(), 2u);
    const Rule* rule = GameManager::SelectedRule();
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule, &GameManager::Rules()[0]);
    EXPECT_FALSE(PrefManager::HasKey(PrefKeys::SELECTED_RULE));
    EXPECT_EQ(GameManager::BoardSize(), GameManager::Rules()[0].BoardSize());
}

TEST_F(SelectedRule, TheChosenRuleIsStoredByIdAndReadBack) {
    const Rule& second = GameManager::Rules()[1];
    GameManager::SetSelectedRule(second);
    EXPECT_EQ(PrefManager::GetString(PrefKeys::SELECTED_RULE, ""), second.Id());
    EXPECT_EQ(GameManager::SelectedRule(), &second);
    EXPECT_EQ(GameManager::BoardSize(), second.BoardSize());
}

TEST_F(SelectedRule, AStoredIdThatNamesNoRuleFallsBackToTheFirstAndIsCorrected) {
    const Rule& first = GameManager::Rules()[0];
    // A removed variant, and the same id with other capitals (ids compare exactly).
    std::string upper = GameManager::Rules()[1].Id();
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& stored : {std::string("removed-variant"), upper, std::string()}) {
        PrefManager::SetString(PrefKeys::SELECTED_RULE, stored);
        Platform::LogCapture log;
        EXPECT_EQ(GameManager::SelectedRule(), &first) << stored;
        EXPECT_EQ(PrefManager::GetString(PrefKeys::SELECTED_RULE, "?"), first.Id()) << stored;
        EXPECT_TRUE(log.Contains("Warning: ")) << stored;
        EXPECT_TRUE(log.Contains("\"" + stored + "\"")) << stored;

        log.Clear();
        GameManager::SelectedRule();
        EXPECT_TRUE(log.Lines().empty()) << "corrected once, quiet afterwards";
    }
}

}  // namespace
}  // namespace FlowTests
