// The statistics panel with its global rank, the leaderboard rows, and the top bar.
#include <gtest/gtest.h>

#include "account/panels/leaderboard_panel.h"
#include "account/panels/statistics_panel.h"
#include "account/panels/top_bar_panel.h"
#include "content/image_task.h"
#include "../../support/panels_fixture.h"
#include "platform/backend/backend_client.h"
#include "platform/widgets/image.h"
#include "platform/widgets/scroll_view.h"
#include "platform/widgets/text.h"

namespace PanelTests {
namespace {

using Platform::BackendCalls::GetLeaderboard;

class StatsPanelTest : public PanelTest {};

TEST_F(StatsPanelTest, ShowsTheStatisticsWithLossesAsPlayedMinusWon) {
    LogInLocal("Me", {120, 10, 4});
    auto panel = StatsPanel::Create(canvas);
    panel->Show(false, nullptr);
    EXPECT_EQ(panel->TotalExperienceTxt()->text, "120");
    EXPECT_EQ(panel->TotalGamePlayedTxt()->text, "10");
    EXPECT_EQ(panel->GameWonTxt()->text, "4");
    EXPECT_EQ(panel->TotalLose()->text, "6");
    EXPECT_EQ(panel->GlobalRank()->text, StatsPanel::RANK_LOADING);  // until the answer
}

TEST_F(StatsPanelTest, DrawnGamesAreNeitherWonNorLost) {
    LogInLocal("Me", {120, 10, 4, 3});
    auto panel = StatsPanel::Create(canvas);
    panel->Show(false, nullptr);
    EXPECT_EQ(panel->TotalGamePlayedTxt()->text, "10 (3 drawn)");
    EXPECT_EQ(panel->GameWonTxt()->text, "4");
    EXPECT_EQ(panel->TotalLose()->text, "3");
}

TEST_F(StatsPanelTest, GlobalRankIsTheBackendPositionPlusOne) {
    struct Case {
        std::int32_t myExperience;
        const char* rank;
    };
    // Two others hold 500 and 300 experience.
    for (const Case& c : {Case{900, "1"}, Case{400, "2"}, Case{100, "3"}}) {
        SCOPED_TRACE(c.myExperience);
        TearDown();
        SetUp();
        AddOtherAccount("d-500", "Five", {500, 1, 1});
        AddOtherAccount("d-300", "Three", {300, 1, 1});
        LogInLocal("Me", {c.myExperience, 3, 1});
        auto panel = StatsPanel::Create(canvas);
        panel->Show(false, nullptr);
        Frames(2);
        EXPECT_EQ(panel->GlobalRank()->text, c.rank);
    }
}

TEST_F(StatsPanelTest, AFailedRankQueryShowsADashAndTheStatisticsStay) {
    LogInLocal("Me", {120, 10, 4});
    backend->FailNextCalls(1, "down");
    auto panel = StatsPanel::Create(canvas);
    panel->Show(false, nullptr);
    Frames(2);
    EXPECT_EQ(panel->GlobalRank()->text, StatsPanel::NO_VALUE);
    EXPECT_EQ(panel->TotalLose()->text, "6");
}

TEST_F(StatsPanelTest, ReopeningShowsTheValuesOfThatMoment) {
    auto me = LogInLocal("Me", {120, 10, 4});
    auto panel = StatsPanel::Create(canvas);
    panel->Show(false, nullptr);
    Frames(2);
    panel->Hide(false, nullptr);
    me->SetPlayerStatics({150, 12, 5});
    panel->Show(false, nullptr);
    EXPECT_EQ(panel->TotalExperienceTxt()->text, "150");
    EXPECT_EQ(panel->TotalLose()->text, "7");
}

TEST_F(StatsPanelTest, WithoutAPlayerEveryFieldShowsADashAndNothingIsAsked) {
    auto panel = StatsPanel::Create(canvas);
    backend->ResetCallCounts();
    panel->Show(false, nullptr);
    Frames(2);
    for (const auto& text : {panel->TotalExperienceTxt(), panel->TotalGamePlayedTxt(),
                             panel->GameWonTxt(), panel->TotalLose(), panel->GlobalRank()})
        EXPECT_EQ(text->text, StatsPanel::NO_VALUE);
    EXPECT_EQ(backend->TotalCallCount(), 0);
}

TEST_F(StatsPanelTest, ShowsTheRatingOfTheSelectedVariantOrADashWhileUnrated) {
    Model::PlayerStatics statics{120, 10, 4, 0, {{"english", 1562}}};
    LogInLocal("Me", statics);
    auto panel = StatsPanel::Create(canvas);
    LeadersBoardPanel::Variant variant{"english", "English"};
    panel->SetVariantSource([&variant] { return variant; });
    panel->Show(false, nullptr);
    EXPECT_EQ(panel->RatingTxt()->text, "1562");
    EXPECT_EQ(panel->RatingLabel()->text, "Rating \u00B7 English");
    panel->Hide(false, nullptr);
    variant = {"czech", "Czech"};
    panel->Show(false, nullptr);
    EXPECT_EQ(panel->RatingTxt()->text, StatsPanel::NO_VALUE);
}

class LeadersBoardPanelTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        AddOtherAccount("d-a", "Alice", {900, 20, 15});
        AddOtherAccount("d-b", "Bob", {500, 20, 10});
        LogInLocal("Me", {100, 4, 1});
        backend->ResetCallCounts();
        panel = LeadersBoardPanel::Create(canvas);
    }
    Handle<LeadersBoardPanel> panel;
};

std::vector<std::string> Rows(const LeadersBoardPanel& panel) {
    std::vector<std::string> rows;
    for (const auto& tile : panel.Tiles())
        rows.push_back(tile->NoTxt()->text + " " + tile->NameTxt()->text + " " +
                       tile->ValueTxt()->text + " a" + std::to_string(tile->Background()->color.a));
    return rows;
}

TEST_F(LeadersBoardPanelTest, RowsAreNumberedFromOneAndTheOddRowsAreStriped) {
    panel->Show(false, nullptr);
    EXPECT_TRUE(panel->Loading());
    Frames(2);
    EXPECT_FALSE(panel->Loading());
    // 0.3 of 255 is 77; the background keeps its colour.
    EXPECT_EQ(Rows(*panel),
              (std::vector<std::string>{"1 Alice 900 a77", "2 Bob 500 a255", "3 Me 100 a77"}));
    const Engine::Color template_ = LeaderTileUI::Create(canvas, 100)->Background()->color;
    const Engine::Color striped = panel->Tiles()[0]->Background()->color;
    EXPECT_EQ((std::array{striped.r, striped.g, striped.b}),
              (std::array{template_.r, template_.g, template_.b}));
    EXPECT_FLOAT_EQ(panel->ScrollView()->VerticalNormalizedPosition(), 1.0f);
    EXPECT_EQ(backend->CallCount(GetLeaderboard), 1);
}

TEST_F(LeadersBoardPanelTest, TheRatingTabRanksTheSelectedVariantsRatingOnlyAmongTheRated) {
    // Alice has the most experience but the lower English rating; Carol is rated in another
    // variant only, and Me is unrated.
    AddOtherAccount("d-r1", "Rated", {10, 5, 1, 0, {{"english", 1710}}});
    AddOtherAccount("d-r2", "Carol", {10, 5, 1, 0, {{"czech", 1900}}});
    AddOtherAccount("d-r3", "Low", {10, 5, 1, 0, {{"english", 1420}}});
    panel->SetVariantSource([] { return LeadersBoardPanel::Variant{"english", "English"}; });
    panel->Show(false, nullptr);
    Frames(2);
    ASSERT_EQ(Rows(*panel).size(), 6u) << "the experience board lists everyone";
    Tap(panel->RatingTab());
    Frames(2);
    EXPECT_EQ(panel->CurrentBoard(), LeadersBoardPanel::Board::Rating);
    EXPECT_EQ(panel->Statistic(), "Rating_english");
    EXPECT_EQ(Rows(*panel), (std::vector<std::string>{"1 Rated 1710 a77", "2 Low 1420 a255"}));
    EXPECT_EQ(panel->ValueHead()->text, "RATING \u00B7 English");
    Tap(panel->ExperienceTab());
    Frames(2);
    EXPECT_EQ(Rows(*panel).front(), "1 Alice 900 a77");
    EXPECT_EQ(backend->CallCount(GetLeaderboard), 3);
}

TEST_F(LeadersBoardPanelTest, ReopeningFetchesAgainAndLeavesNoRowOfTheLastOpening) {
    panel->Show(false, nullptr);
    Frames(2);
    std::vector<Handle<Engine::SceneObject>> first;
    for (const auto& tile : panel->Tiles()) first.push_back(tile->SceneObjectHandle());
    panel->Hide(false, nullptr);
    AddOtherAccount("d-c", "Carol", {50, 1, 0});
    panel->Show(false, nullptr);
    Frames(2);
    for (const auto& old : first) EXPECT_FALSE(old);
    EXPECT_EQ(Rows(*panel).size(), 4u);
    EXPECT_EQ(panel->Tiles().back()->NameTxt()->text, "Carol");
    EXPECT_EQ(panel->Tiles()[0]->sceneObject().Parent()->Children().size(), 4u);
    EXPECT_EQ(backend->CallCount(GetLeaderboard), 2);
}

TEST_F(LeadersBoardPanelTest, AFailedQueryEndsTheLoadingAndShowsTheErrorNotice) {
    backend->FailNextCalls(1, "down");
    panel->Show(false, nullptr);
    Frames(2);
    EXPECT_FALSE(panel->Loading());
    EXPECT_TRUE(panel->Tiles().empty());
    EXPECT_TRUE(panel->ErrorText()->sceneObject().ActiveSelf());
    EXPECT_FALSE(panel->OfflineText()->ActiveSelf());
    // The next opening that succeeds takes the notice away.
    panel->Hide(false, nullptr);
    panel->Show(false, nullptr);
    Frames(2);
    EXPECT_FALSE(panel->ErrorText()->sceneObject().ActiveSelf());
    EXPECT_EQ(panel->Tiles().size(), 3u);
}

TEST_F(LeadersBoardPanelTest, OfflineShowsTheNoticeAndAsksNothing) {
    Auth::AuthManager::SetPlayer(nullptr);
    Auth::AuthManager::SetPlayer(Auth::AuthManager::CreateOfflinePlayer());
    panel->Show(false, nullptr);
    Frames(2);
    EXPECT_TRUE(panel->OfflineText()->ActiveSelf());
    EXPECT_FALSE(panel->Loading());
    EXPECT_TRUE(panel->Tiles().empty());
    EXPECT_EQ(backend->CallCount(GetLeaderboard), 0);
}

TEST_F(LeadersBoardPanelTest, AnAnswerArrivingAfterTheNextOpeningAddsNoRows) {
    backend->SetAnswerDelay(3);
    panel->Show(false, nullptr);
    panel->Hide(false, nullptr);
    panel->Show(false, nullptr);  // the first answer is still on its way
    Frames(10);
    EXPECT_EQ(panel->Tiles().size(), 3u);
}

TEST_F(LeadersBoardPanelTest, ThePageButtonsScrollAndEveryOpeningStartsAtTheTop) {
    for (int i = 0; i < 12; ++i) {
        const std::string n = std::to_string(i);  // appended, not +: GCC 12 -Wrestrict
        AddOtherAccount(std::string("d-more-").append(n), std::string("P").append(n),
                        {10 + i, 1, 0});
    }
    panel->Show(false, nullptr);
    Frames(2);
    ASSERT_EQ(panel->Tiles().size(), 15u);
    auto down = panel->sceneObject().FindChild("PageDown")->GetComponent<Engine::Button>();
    Tap(down);
    EXPECT_LT(panel->ScrollView()->VerticalNormalizedPosition(), 1.0f);
    panel->Hide(false, nullptr);
    panel->Show(false, nullptr);
    Frames(2);
    EXPECT_FLOAT_EQ(panel->ScrollView()->VerticalNormalizedPosition(), 1.0f);
}

class TopBarTest : public PanelTest {};

TEST_F(TopBarTest, FollowsItsPlayerAndKeepsThePictureWhenSetToNone) {
    ImageTask::ClearCache();
    auto bar = TopBar::Create(canvas);
    auto me = LogInLocal("Me", {});
    bar->SetPlayer(me);
    EXPECT_EQ(bar->sceneObject().FindChild("Name")->GetComponent<Engine::Text>()->text, "Me");
    me->SetName("Renamed");
    me->SetPlayerData({1234});  // any change redraws
    auto name = bar->sceneObject().FindChild("Name")->GetComponent<Engine::Text>();
    EXPECT_EQ(name->text, "Renamed");

    auto avatar = bar->sceneObject().FindChild("Avatar")->GetComponent<Engine::Image>();
    auto picture = Engine::Sprite::Create(4, 4, Engine::Palette::Gold);
    avatar->sprite = picture;
    bar->SetPlayer(nullptr);
    EXPECT_EQ(name->text, "");
    EXPECT_EQ(avatar->sprite, picture);
    // No longer following: changes of the old player leave the bar alone.
    me->SetPlayerData({99});
    EXPECT_EQ(name->text, "");
    EXPECT_EQ(me->Updated.Count(), 0u);
}

}  // namespace
}  // namespace PanelTests
