#include "shell/pref_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>

#include "platform/services/preference_store.h"
#include "shell/format_error.h"

namespace {

// Each test gets a fresh in-memory store as the process-wide one.
class PrefManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_shared<Platform::MemoryPreferenceStore>();
        Platform::SetPreferences(store);
    }
    void TearDown() override { Platform::SetPreferences(nullptr); }
    std::shared_ptr<Platform::MemoryPreferenceStore> store;
};

}  // namespace

TEST_F(PrefManagerTest, LongsAreStoredAsDecimalText) {
    struct Case {
        std::int64_t value;
        const char* text;
    } cases[] = {{-5, "-5"},
                 {0, "0"},
                 {1234567890123, "1234567890123"},
                 {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
                 {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"}};
    for (const Case& c : cases) {
        PrefManager::SetLong("k", c.value);
        EXPECT_EQ(store->GetString("k"), c.text);
        EXPECT_EQ(PrefManager::GetLong("k", 0), c.value);
    }
}

TEST_F(PrefManagerTest, MissingKeysGiveTheDefaultAndWriteNothing) {
    EXPECT_EQ(PrefManager::GetLong("missing", -77), -77);
    EXPECT_EQ(PrefManager::GetInt("missing", 9), 9);
    EXPECT_EQ(PrefManager::GetString("missing", "x"), "x");
    EXPECT_TRUE(PrefManager::GetBool("missing", true));
    EXPECT_EQ(PrefManager::GetDate("missing", DateTime::MinValue()).Ticks(), 0);
    EXPECT_FALSE(PrefManager::HasKey("missing"));
    EXPECT_TRUE(store->Values().empty());
}

TEST_F(PrefManagerTest, NonDecimalTextIsAFormatError) {
    for (const char* text : {"abc", "", "12x", " 12", "1.5", "-", "+-5", "99999999999999999999"}) {
        PrefManager::SetString("k", text);
        EXPECT_THROW(PrefManager::GetLong("k", 0), FormatError) << '"' << text << '"';
        EXPECT_THROW(PrefManager::GetDate("k", DateTime()), FormatError) << '"' << text << '"';
    }
    PrefManager::SetString("k", "+12");
    EXPECT_EQ(PrefManager::GetLong("k", 0), 12);
}

TEST_F(PrefManagerTest, DatesKeepTheirTicks) {
    DateTime when(638'400'000'001'234'567);
    PrefManager::SetDate(PrefKeys::LAST_REWARD_TIME, when);
    EXPECT_EQ(store->GetString(PrefKeys::LAST_REWARD_TIME), "638400000001234567");
    EXPECT_EQ(PrefManager::GetDate(PrefKeys::LAST_REWARD_TIME, DateTime()).Ticks(), when.Ticks());
}

TEST_F(PrefManagerTest, BooleansAreTheIntegersOneAndZero) {
    PrefManager::SetBool("flag", true);
    EXPECT_EQ(PrefManager::GetInt("flag", 0), 1);
    PrefManager::SetBool("flag", false);
    EXPECT_EQ(PrefManager::GetInt("flag", 1), 0);
    PrefManager::SetInt("flag", 2);
    EXPECT_FALSE(PrefManager::GetBool("flag", true));
    PrefManager::SetInt("flag", 1);
    EXPECT_TRUE(PrefManager::GetBool("flag", false));
}

TEST_F(PrefManagerTest, ClearRemovesEveryKey) {
    PrefManager::SetInt(PrefKeys::AD_REMOVED, 1);
    PrefManager::SetString(PrefKeys::SELECTED_RULE, "russian");
    ASSERT_TRUE(PrefManager::HasKey(PrefKeys::AD_REMOVED));
    PrefManager::Clear();
    EXPECT_FALSE(PrefManager::HasKey(PrefKeys::AD_REMOVED));
    EXPECT_FALSE(PrefManager::HasKey(PrefKeys::SELECTED_RULE));
}

TEST(DateTime, ConvertsToAndFromTheSystemClock) {
    using namespace std::chrono;
    // 2024-01-01 00:00:00 UTC is 1704067200 seconds after the Unix epoch.
    DateTime newYear = DateTime::FromSystemClock(system_clock::time_point(seconds(1704067200)));
    EXPECT_EQ(newYear.Ticks(), 638'396'640'000'000'000);
    EXPECT_EQ(newYear.ToSystemClock().time_since_epoch(), seconds(1704067200));
    EXPECT_EQ(DateTime::FromSystemClock(system_clock::time_point()).Ticks(),
              DateTime::UNIX_EPOCH_TICKS);
}

TEST(DateTime, DifferencesGiveWholeDaysTruncatedTowardZero) {
    using namespace std::chrono;
    DateTime start(1'000'000'000'000'000);
    EXPECT_EQ(duration_cast<days>((start + hours(47)) - start).count(), 1);
    EXPECT_EQ(duration_cast<days>((start + hours(48)) - start).count(), 2);
    EXPECT_EQ(duration_cast<days>((start - hours(20)) - start).count(), 0);
    EXPECT_LT(start, start + TimeSpan(1));
}

TEST(DateTime, ArithmeticSaturatesInsteadOfOverflowing) {
    using namespace std::chrono;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const DateTime now(638'456'832'000'000'000);
    EXPECT_EQ((now - DateTime(kMin)).count(), kMax);
    EXPECT_EQ((DateTime(kMin) - now).count(), kMin);
    EXPECT_EQ((DateTime(kMax) + hours(24)).Ticks(), kMax);
    EXPECT_EQ((DateTime(kMin) - hours(24)).Ticks(), kMin);
    EXPECT_GT(duration_cast<days>(now - DateTime(kMin)).count(), 10'000'000);
    // Dates the system clock cannot hold come back clamped to its range.
    const auto years290 = hours(24 * 365 * 290);
    EXPECT_GT(DateTime::MaxValue().ToSystemClock(), system_clock::time_point() + years290);
    EXPECT_LT(DateTime(kMin).ToSystemClock(), system_clock::time_point() - years290);
}

TEST(DateTime, LocalNowIsWithinADayOfUniversalNow) {
    using namespace std::chrono;
    TimeSpan offset = DateTime::Now() - DateTime::UtcNow();
    EXPECT_LE(abs(duration_cast<hours>(offset)).count(), 14);
}
