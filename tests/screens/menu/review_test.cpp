// The review prompt: asked for when the menu opens with more than 5000 coins, launched only
// after a granted request; and our house prompt's card, once per run.
#include "menu_fixture.h"
#include "platform/adverts/house_ad_overlay.h"
#include "platform/review/house_review_service.h"

namespace MenuTests {
namespace {

class ReviewTest : public MenuTest {};

TEST_F(ReviewTest, TheMenuAsksForAReviewFromFiveThousandAndOneCoins) {
    struct Case {
        std::int32_t coins;
        int requests;
    };
    for (Case c : {Case{5000, 0}, Case{5001, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.coins);
        reviews->requests = 0;
        reviews->launches.clear();
        LogIn(c.coins);
        OpenMenu();
        Frames(3);
        EXPECT_EQ(reviews->requests, c.requests);
        // A granted request is launched with the ticket it gave.
        ASSERT_EQ(int(reviews->launches.size()), c.requests);
        if (c.requests) {
            EXPECT_EQ(reviews->launches[0].Ticket, 1u);
        }
        EXPECT_TRUE(parts.panel->ReviewRoutine().IsDone());
        TearDown();
        SetUp();
    }
}

TEST_F(ReviewTest, TheRoutineWaitsForTheLaunchAndARefusedRequestLaunchesNothing) {
    reviews->holdLaunches = true;
    LogIn(9000);
    OpenMenu();
    Frames(3);
    ASSERT_EQ(reviews->heldLaunches.size(), 1u);
    EXPECT_TRUE(parts.panel->ReviewRoutine().IsRunning());
    reviews->heldLaunches[0]->Complete(std::nullopt);
    Frames(2);
    EXPECT_TRUE(parts.panel->ReviewRoutine().IsDone());

    TearDown();
    SetUp();
    reviews->requestError = "quota";
    LogIn(9000);
    OpenMenu();
    Frames(3);
    EXPECT_EQ(reviews->requests, 1);
    EXPECT_TRUE(reviews->launches.empty());
    EXPECT_TRUE(parts.panel->ReviewRoutine().IsDone());
}

// The house prompt on its own, as the program uses it.
class HouseReviewTest : public MenuTest {
protected:
    std::shared_ptr<Platform::ReviewOperation> Request(Platform::HouseReviewService& service) {
        auto request = service.RequestReviewFlow();
        EXPECT_FALSE(request->IsDone());  // answered later, on the main thread
        Frames(1);
        EXPECT_TRUE(request->IsDone());
        EXPECT_FALSE(request->Error());
        return request;
    }
};

TEST_F(HouseReviewTest, TheCardShowsOncePerRunAndItsLaunchEndsWhenItGoes) {
    Platform::HouseReviewService service;
    auto request = Request(service);
    ASSERT_TRUE(request->Result());
    auto launch = service.LaunchReviewFlow(*request->Result());
    Frames(1);
    ASSERT_TRUE(service.Card());
    EXPECT_FALSE(launch->IsDone());
    // Its button closes it.
    Engine::Handle<Engine::SceneObject> ok = service.Card()->FindChild("OkButton");
    ASSERT_TRUE(ok);
    Tap(ok->GetComponent<Engine::Button>());
    Frames(1);
    EXPECT_FALSE(service.Card());
    EXPECT_TRUE(launch->IsDone());
    EXPECT_FALSE(launch->Error());

    // The quota is spent: the next launch completes without a card.
    auto again = Request(service);
    auto second = service.LaunchReviewFlow(*again->Result());
    Frames(1);
    EXPECT_TRUE(second->IsDone());
    EXPECT_FALSE(service.Card());
    EXPECT_EQ(service.CardsShown(), 1);
}

TEST_F(HouseReviewTest, AnUnclosedCardGoesByItselfAndAStaleTicketIsRefused) {
    Platform::HouseReviewService service;
    auto request = Request(service);
    auto launch = service.LaunchReviewFlow(*request->Result());
    RunFor(Platform::HouseReviewService::kCardSeconds - 0.5f);
    EXPECT_FALSE(launch->IsDone());
    RunFor(1);
    EXPECT_TRUE(launch->IsDone());
    EXPECT_FALSE(service.Card());

    // A ticket launches once.
    auto stale = service.LaunchReviewFlow(*request->Result());
    Frames(1);
    EXPECT_TRUE(stale->IsDone());
    EXPECT_TRUE(stale->Error());
}

TEST_F(HouseReviewTest, ALaunchStillCompletesWhenTheRuntimeGoesWithTheCard) {
    Platform::HouseReviewService service;
    auto request = Request(service);
    auto launch = service.LaunchReviewFlow(*request->Result());
    Frames(1);
    ASSERT_TRUE(service.Card());
    runtime.reset();
    EXPECT_TRUE(launch->IsDone());
    runtime = std::make_unique<Engine::Runtime>(std::make_unique<Engine::HeadlessBackend>(kStep));
}

}  // namespace
}  // namespace MenuTests
