// The daily reward series across the hours, collecting, and the reminder notification.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <limits>

#include "economy/daily_reward_panel.h"
#include "economy/notification_manager.h"
#include "../support/panels_fixture.h"
#include "platform/backend/in_process_backend.h"
#include "platform/notifications/local_notifications.h"
#include "platform/notifications/push_messaging.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "shell/pref_manager.h"

namespace PanelTests {
namespace {

using std::chrono::hours;

// 2024-03-10 12:00, as ticks of local time.
constexpr DateTime kNow(638456832000000000);

class DailyRewardTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        now = kNow;
        DailyRewardPanel::SetClock([this] { return now; });
    }
    void TearDown() override {
        DailyRewardPanel::SetClock(nullptr);
        PanelTest::TearDown();
    }
    void CollectedAgo(std::int32_t day, hours ago) {
        DailyRewardPanel::SetLastRewardedDay(day);
        DailyRewardPanel::SetLastRewardTime(now - ago);
    }
    // Per tile: L (locked), C (collected), S (selected), - (none), e.g. "C", "LS".
    static std::vector<std::string> Looks(const DailyRewardPanel& panel) {
        std::vector<std::string> looks;
        for (const auto& tile : panel.Tiles()) {
            std::string look;
            if (tile->Locked()) look += "L";
            if (tile->Collected()) look += "C";
            if (tile->Selected()) look += "S";
            looks.push_back(look.empty() ? "-" : look);
        }
        return looks;
    }
    DateTime now;
};

using Looks_ = std::vector<std::string>;

TEST_F(DailyRewardTest, TheDayDueFollowsTheHoursSinceTheLastCollection) {
    struct Case {
        const char* what;
        std::int32_t lastDay;  // -1: never collected
        int hoursAgo;
        std::int32_t currentDay;
        std::int32_t storedDayAfter;
        bool available, collectable;
        Looks_ looks;
    };
    const Case cases[] = {
        {"first start", -1, 0, 1, 0, true, true, {"S", "L", "L", "L", "L", "L", "L"}},
        {"day 3, 20 h", 3, 20, 3, 3, false, false, {"C", "C", "CS", "L", "L", "L", "L"}},
        {"day 3, 30 h", 3, 30, 4, 3, true, true, {"C", "C", "C", "S", "L", "L", "L"}},
        {"day 3, 50 h", 3, 50, 1, 0, true, true, {"S", "L", "L", "L", "L", "L", "L"}},
        {"last day, 30 h", 7, 30, 0, 7, true, false, {"LC", "LC", "LC", "LC", "LC", "LC", "LC"}},
        {"last day, 50 h", 7, 50, 1, 0, true, true, {"S", "L", "L", "L", "L", "L", "L"}},
        {"clock set back", 2, -5, 2, 2, false, false, {"C", "CS", "L", "L", "L", "L", "L"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Platform::SetPreferences(nullptr);
        if (c.lastDay >= 0) CollectedAgo(c.lastDay, hours(c.hoursAgo));
        EXPECT_EQ(DailyRewardPanel::RewardAvailable(), c.available);
        auto panel = DailyRewardPanel::Create(canvas);
        EXPECT_EQ(panel->CurrentDay(), c.currentDay);
        EXPECT_EQ(DailyRewardPanel::LastRewardedDay(), c.storedDayAfter);
        EXPECT_EQ(panel->CollectBtn()->interactable, c.collectable);
        EXPECT_EQ(Looks(*panel), c.looks);
        Engine::SceneObject::Destroy(panel->SceneObjectHandle());
        Frames(1);
    }
}

TEST_F(DailyRewardTest, TilesShowTheSeriesOfSevenDays) {
    auto panel = DailyRewardPanel::Create(canvas);
    ASSERT_EQ(panel->Tiles().size(), 7u);
    std::vector<std::string> shown;
    for (const auto& tile : panel->Tiles())
        shown.push_back(tile->DayTxt()->text + ":" + tile->PriceTxt()->text);
    EXPECT_EQ(shown, (std::vector<std::string>{"DAY 1:100", "DAY 2:150", "DAY 3:200", "DAY 4:300",
                                               "DAY 5:500", "DAY 6:750", "DAY 7:1000"}));
}

TEST_F(DailyRewardTest, CollectingStoresBothValuesBeforeCreditingAndOnlyOnce) {
    auto me = LogInLocal("Me", {}, 1000);
    CollectedAgo(3, hours(30));
    auto panel = DailyRewardPanel::Create(canvas);
    panel->Show(false, nullptr);
    now = now + std::chrono::minutes(7);
    std::vector<std::string> seenAtCredit;
    me->DataUpdated.Add([&](Model::Player&, const Model::PlayerData& data) {
        seenAtCredit.push_back(std::to_string(data.Coins) + " day " +
                               std::to_string(DailyRewardPanel::LastRewardedDay()) +
                               (DailyRewardPanel::LastRewardTime() == now ? " now" : " earlier"));
    });
    Tap(panel->CollectBtn());
    ASSERT_FALSE(seenAtCredit.empty());
    EXPECT_EQ(seenAtCredit.front(), "1300 day 4 now");
    EXPECT_EQ(me->Coins(), 1300);
    EXPECT_TRUE(panel->Tiles()[3]->Collected());
    EXPECT_FLOAT_EQ(panel->Tiles()[3]->Opacity(), DailyRewardTileUI::COLLECTED_ALPHA);
    Frames(1);
    EXPECT_FALSE(panel->CollectBtn()->interactable);

    panel->Collect();  // a second call pays nothing
    EXPECT_EQ(me->Coins(), 1300);
    EXPECT_FALSE(DailyRewardPanel::RewardAvailable());
}

// With the server's wallet the server decides the day and pays: a device whose preferences
// say otherwise (wiped, or another device) follows the server's answer.
TEST_F(DailyRewardTest, WithTheServersWalletTheServerPaysTheDayAndTheDeviceFollowsIt) {
    backend = std::make_shared<Platform::InProcessBackend>(
        Platform::InProcessBackend::WithServerWallet());
    Platform::SetGameBackend(backend);
    auto me = LogInLocal("Me", {}, 1000);
    auto panel = DailyRewardPanel::Create(canvas);
    panel->Show(false, nullptr);
    Tap(panel->CollectBtn());
    Frames(2);
    EXPECT_EQ(backend->FindAccount(me->Id())->Coins, 1100);
    EXPECT_EQ(me->Coins(), 1100);
    EXPECT_EQ(DailyRewardPanel::LastRewardedDay(), 1);
    EXPECT_TRUE(panel->Tiles()[0]->Collected());
    EXPECT_FALSE(panel->CollectBtn()->interactable);

    // The preferences forgotten: the panel offers day 1 again, the server pays nothing.
    Platform::SetPreferences(nullptr);
    auto again = DailyRewardPanel::Create(canvas);
    again->Show(false, nullptr);
    ASSERT_TRUE(again->CollectBtn()->interactable);
    again->Collect();
    Frames(2);
    EXPECT_EQ(backend->FindAccount(me->Id())->Coins, 1100);
    EXPECT_EQ(me->Coins(), 1100);
    EXPECT_FALSE(again->CollectBtn()->interactable) << "the server said today is collected";
    EXPECT_EQ(backend->CallCount(Platform::BackendCalls::CollectDailyReward), 2);
    EXPECT_EQ(backend->CallCount(Platform::BackendCalls::UpdateUserData), 0);
}

TEST_F(DailyRewardTest, TappingTheDueTileCollectsAndLockedOrCollectedTilesDoNothing) {
    auto me = LogInLocal("Me", {}, 1000);
    CollectedAgo(3, hours(30));
    auto panel = DailyRewardPanel::Create(canvas);
    panel->Show(false, nullptr);
    Frames(1);
    panel->Tiles()[1]->OnClick();  // collected
    panel->Tiles()[5]->OnClick();  // locked
    EXPECT_EQ(me->Coins(), 1000);
    EXPECT_EQ(DailyRewardPanel::LastRewardedDay(), 3);
    panel->Tiles()[3]->OnClick();
    EXPECT_EQ(me->Coins(), 1300);
}

TEST_F(DailyRewardTest, WithoutAPlayerNothingIsCollectedOrRecorded) {
    auto panel = DailyRewardPanel::Create(canvas);
    panel->Collect();
    EXPECT_EQ(DailyRewardPanel::LastRewardedDay(), 0);
    EXPECT_FALSE(Platform::Preferences().HasKey(PrefKeys::LAST_REWARD_TIME));
}

TEST_F(DailyRewardTest, ADamagedStoredTimeCountsAsNeverCollected) {
    Platform::Preferences().SetString(PrefKeys::LAST_REWARD_TIME, "garbage");
    EXPECT_TRUE(DailyRewardPanel::RewardAvailable());
    EXPECT_EQ(DailyRewardPanel::Create(canvas)->CurrentDay(), 1);
}

TEST_F(DailyRewardTest, StoredValuesOutsideASaneRangeWarnAndCountAsNeverCollected) {
    const std::string justNow = std::to_string((kNow - hours(2)).Ticks());
    struct Case {
        const char* what;
        std::string time;  // the stored "LastRewardTime" text
        std::int32_t day;  // the stored "LastRewardedDay"
        const char* warning;
    } cases[] = {
        {"smallest 64-bit time", "-9223372036854775808", 3, "LastRewardTime"},
        {"largest 64-bit time", "9223372036854775807", 3, "LastRewardTime"},
        {"two days in the future", std::to_string((kNow + hours(48)).Ticks()), 3,
         "LastRewardTime"},
        {"before the game existed", std::to_string(DateTime(1).Ticks()), 3, "LastRewardTime"},
        {"largest 32-bit day", justNow, std::numeric_limits<std::int32_t>::max(),
         "LastRewardedDay"},
        {"smallest 32-bit day", justNow, std::numeric_limits<std::int32_t>::min(),
         "LastRewardedDay"},
        {"a day past the series", justNow, 8, "LastRewardedDay"},
        {"a negative day", justNow, -1, "LastRewardedDay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Platform::SetPreferences(nullptr);
        Platform::Preferences().SetString(PrefKeys::LAST_REWARD_TIME, c.time);
        DailyRewardPanel::SetLastRewardedDay(c.day);
        Platform::LogCapture log;
        EXPECT_TRUE(DailyRewardPanel::RewardAvailable());
        auto panel = DailyRewardPanel::Create(canvas);
        EXPECT_EQ(panel->CurrentDay(), 1);
        EXPECT_EQ(DailyRewardPanel::LastRewardedDay(), 0);
        EXPECT_TRUE(panel->CollectBtn()->interactable);
        EXPECT_EQ(Looks(*panel), (Looks_{"S", "L", "L", "L", "L", "L", "L"}));
        EXPECT_TRUE(log.Contains(std::string("Warning: ") + c.warning)) << c.warning;
        Engine::SceneObject::Destroy(panel->SceneObjectHandle());
        Frames(1);
    }
}

TEST_F(DailyRewardTest, ATimeLessThanADayAheadIsAClockSetBackAndStaysCollected) {
    CollectedAgo(2, hours(-20));
    Platform::LogCapture log;
    EXPECT_FALSE(DailyRewardPanel::RewardAvailable());
    EXPECT_EQ(DailyRewardPanel::Create(canvas)->CurrentDay(), 2);
    EXPECT_FALSE(log.Contains("Warning:"));
}

class NotificationManagerTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        dataDir = std::filesystem::temp_directory_path() /
                  ("panels-notifications-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dataDir);
        Platform::SetNotificationsDataFolder(dataDir);
        push = std::make_shared<Platform::LocalPushMessaging>();
        Platform::SetPushMessaging(push);
    }
    void TearDown() override {
        PanelTest::TearDown();
        Platform::SetLocalNotifications(nullptr);
        Platform::SetPushMessaging(nullptr);
        std::filesystem::remove_all(dataDir);
    }
    // What the stand-in's file holds, read afresh.
    std::vector<Platform::ScheduledNotification> Listed() const {
        return Platform::FileLocalNotifications(dataDir / "notifications.json").Scheduled();
    }
    void Pause(bool paused) {
        runtime->backend().InjectEvent(
            {paused ? Engine::InputEvent::Kind::Pause : Engine::InputEvent::Kind::Resume, {}});
        Frames(1);
    }
    std::filesystem::path dataDir;
    std::shared_ptr<Platform::LocalPushMessaging> push;
};

TEST_F(NotificationManagerTest, PausingSchedulesTheReminderADayAfterTheLastCollection) {
    NotificationManager::Create();
    Frames(2);
    const DateTime last = DateTime::Now() - hours(3);
    DailyRewardPanel::SetLastRewardTime(last);
    Pause(true);

    auto listed = Listed();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].Title, "Your reward is ready!");
    EXPECT_EQ(listed[0].Text, "Daily Reward awaits you!");
    EXPECT_EQ(listed[0].ChannelId, "simple_notification");
    // The stored time is universal: the local time minus the zone's offset now.
    const auto offset =
        std::chrono::round<std::chrono::minutes>(DateTime::Now() - DateTime::UtcNow());
    const auto expected =
        std::chrono::floor<std::chrono::milliseconds>((last + hours(24) - offset).ToSystemClock());
    EXPECT_EQ(listed[0].FireTime, expected);

    auto channels = Platform::FileLocalNotifications(dataDir / "notifications.json").Channels();
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].Name, "Default Channel");
    EXPECT_EQ(channels[0].Description, "Generic notifications");
    EXPECT_EQ(channels[0].Importance, Platform::NotificationImportance::High);
    EXPECT_FALSE(channels[0].CanShowBadge || channels[0].EnableLights ||
                 channels[0].EnableVibration || channels[0].CanBypassDnd);

    Pause(false);
    EXPECT_TRUE(Listed().empty());
}

TEST_F(NotificationManagerTest, NeverCollectedStillSchedulesAReminderInThePast) {
    NotificationManager::Create();
    Frames(2);
    Pause(true);
    auto listed = Listed();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_LT(listed[0].FireTime.time_since_epoch(), std::chrono::milliseconds(0));
}

TEST_F(NotificationManagerTest, TheDependencyCheckLogsOnlyAFailure) {
    {
        Platform::LogCapture log;
        NotificationManager::Create();
        Frames(3);
        EXPECT_FALSE(log.Contains("push messaging"));
        EXPECT_EQ(push->ListenerCount(), 2u);
    }
    TearDown();
    SetUp();
    push->status = Platform::DependencyStatus::UnavailableMissing;
    Platform::LogCapture log;
    NotificationManager::Create();
    Frames(3);
    EXPECT_TRUE(log.Contains("Could not resolve all push messaging dependencies: 3"));
}

TEST(NotificationTimeTest, AnyDateConvertsToUniversalTimeWithoutOverflow) {
    const auto low = NotificationManager::LocalToUniversal(
        DateTime(std::numeric_limits<std::int64_t>::min()));
    const auto high = NotificationManager::LocalToUniversal(
        DateTime(std::numeric_limits<std::int64_t>::max()));
    EXPECT_LT(low.time_since_epoch().count(), 0);
    EXPECT_GT(high.time_since_epoch().count(), 0);
}

TEST(FileLocalNotificationsTest, ANotificationsFileThatIsNotARegularFileIsSkippedWithAWarning) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("panels-notify-odd-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "notifications.json");  // a folder
    std::filesystem::create_symlink("/dev/zero", folder / "endless.json");
    Platform::SetLogToStderr(false);
    for (const char* name : {"notifications.json", "endless.json"}) {
        Platform::LogCapture log;
        Platform::FileLocalNotifications store(folder / name);
        EXPECT_TRUE(store.Scheduled().empty()) << name;
        EXPECT_TRUE(log.Contains("not a regular file")) << name;
    }
    Platform::SetLogToStderr(true);
    std::filesystem::remove_all(folder);
}

TEST(FileLocalNotificationsTest, KeepsTheListAcrossInstancesAndRefusesAnUnknownChannel) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("panels-notify-file-" + std::to_string(::getpid()) + ".json");
    std::filesystem::remove(file);
    Platform::SetLogToStderr(false);
    {
        Platform::LogCapture log;
        Platform::FileLocalNotifications store(file);
        EXPECT_EQ(store.SendNotification("t", "x", {}, "nope"), 0);
        EXPECT_TRUE(log.Contains("no channel \"nope\""));
        store.RegisterNotificationChannel({"c", "C", "d"});
        EXPECT_EQ(store.SendNotification("a", "1", {}, "c"), 1);
        EXPECT_EQ(store.SendNotification("b", "2", {}, "c"), 2);
    }
    Platform::FileLocalNotifications again(file);
    ASSERT_EQ(again.Scheduled().size(), 2u);
    EXPECT_EQ(again.Scheduled()[1].Title, "b");
    EXPECT_EQ(again.SendNotification("c", "3", {}, "c"), 3);  // ids go on
    std::filesystem::remove(file);
    Platform::SetLogToStderr(true);
}

}  // namespace
}  // namespace PanelTests
