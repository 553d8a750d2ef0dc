// The limits the backend enforces: bad values are refused with a clear message and leave the
// stored account as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend_test_support.h"
#include "platform/backend/backend_validation.h"

namespace {

using namespace BackendTesting;

struct NameCase {
    std::string input;
    std::string stored;  // empty: refused
    std::string message;
};

TEST(DisplayNameRules, NamesAreTrimmedAndCheckedForLengthTextAndControlCharacters) {
    const std::string twentyFiveUmlauts = [] {
        std::string s;
        for (int i = 0; i < 25; ++i) s += "\xC3\xBC";  // u with umlaut, 2 bytes each
        return s;
    }();
    const std::vector<NameCase> cases = {
        {"Guest123", "Guest123", ""},
        {"  Guest ", "Guest", ""},
        {std::string(25, 'a'), std::string(25, 'a'), ""},
        {twentyFiveUmlauts, twentyFiveUmlauts, ""},
        {"", "", "Display name must not be empty"},
        {"    ", "", "Display name must not be empty"},
        {std::string(26, 'a'), "", "Display name is longer than 25 characters"},
        {twentyFiveUmlauts + "x", "", "Display name is longer than 25 characters"},
        {"Bad\nName", "", "Display name contains a control character"},
        {"Bad\x7FName", "", "Display name contains a control character"},
        {"\xC3", "", "Display name is not valid UTF-8 text"},          // cut short
        {"\xC0\xAF", "", "Display name is not valid UTF-8 text"},      // overlong '/'
        {"\xED\xA0\x80", "", "Display name is not valid UTF-8 text"},  // surrogate
        {"a\x80"
         "b",
         "", "Display name is not valid UTF-8 text"},  // stray continuation
    };
    for (const auto& c : cases) {
        auto result = NormalizeDisplayName(c.input);
        if (c.stored.empty()) {
            ASSERT_FALSE(result.Ok()) << c.input;
            EXPECT_EQ(result.Error->Code, BackendErrorCode::InvalidRequest);
            EXPECT_EQ(result.Error->Message, c.message) << c.input;
        } else {
            ASSERT_TRUE(Succeeded(result)) << c.input;
            EXPECT_EQ(result.Value, c.stored);
        }
    }
}

using ValidationTest = BackendFixture;

// Each bad request answers InvalidRequest with its message and stores nothing.
TEST_F(ValidationTest, BadRequestsAreRefusedWithAClearMessageAndStoreNothing) {
    Login(backend, "device-a");
    const StoredAccount before = *backend.FindAccountByDevice("device-a");
    auto errorOf = [](auto& capture) { return capture.Get().Error; };

    struct Case {
        std::string what;
        std::function<std::optional<BackendError>()> call;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"empty user data key",
         [&] {
             Capture<BackendDone> c;
             backend.UpdateUserData({{"", "1"}, {"Coins", "5"}}, c.Callback());
             return errorOf(c);
         },
         "User data key must not be empty"},
        {"long user data key",
         [&] {
             Capture<BackendDone> c;
             backend.UpdateUserData({{std::string(65, 'k'), "1"}}, c.Callback());
             return errorOf(c);
         },
         "User data key is longer than 64 characters"},
        {"long user data value",
         [&] {
             Capture<BackendDone> c;
             backend.UpdateUserData({{"Coins", std::string(4097, '9')}}, c.Callback());
             return errorOf(c);
         },
         "User data value of \"Coins\" is longer than 4096 characters"},
        {"empty key in a read",
         [&] {
             Capture<UserDataMap> c;
             backend.GetUserData({before.Id, {""}}, c.Callback());
             return errorOf(c);
         },
         "User data key must not be empty"},
        {"empty statistic name",
         [&] {
             Capture<BackendDone> c;
             backend.UpdateStatistics({{"Experience", 5}, {"", 1}}, c.Callback());
             return errorOf(c);
         },
         "Statistic name must not be empty"},
        {"statistic name with a space",
         [&] {
             Capture<BackendDone> c;
             backend.UpdateStatistics({{"Game Won", 1}}, c.Callback());
             return errorOf(c);
         },
         "Statistic name may hold only letters, digits, '_' and '-'"},
        {"too many statistics",
         [&] {
             Capture<BackendDone> c;
             backend.UpdateStatistics(std::vector<StatisticUpdate>(26, {"Experience", 1}),
                                      c.Callback());
             return errorOf(c);
         },
         "Too many statistics in one update (at most 25)"},
        {"empty display name",
         [&] {
             Capture<DisplayNameAnswer> c;
             backend.UpdateDisplayName("", c.Callback());
             return errorOf(c);
         },
         "Display name must not be empty"},
        {"long avatar URL",
         [&] {
             Capture<BackendDone> c;
             backend.UpdateAvatarUrl("https://x/" + std::string(1100, 'a'), c.Callback());
             return errorOf(c);
         },
         "Avatar URL is longer than 1024 characters"},
        {"leaderboard of 101",
         [&] {
             Capture<LeaderboardAnswer> c;
             backend.GetLeaderboard({"Experience", 0, 101}, c.Callback());
             return errorOf(c);
         },
         "Leaderboard size must be between 1 and 100"},
        {"leaderboard of 0 around the player",
         [&] {
             Capture<LeaderboardAnswer> c;
             backend.GetLeaderboardAroundPlayer({"", "Experience", 0}, c.Callback());
             return errorOf(c);
         },
         "Leaderboard size must be between 1 and 100"},
        {"negative leaderboard start",
         [&] {
             Capture<LeaderboardAnswer> c;
             backend.GetLeaderboard({"Experience", -1, 10}, c.Callback());
             return errorOf(c);
         },
         "Leaderboard start position must not be negative"},
        {"empty device id",
         [&] {
             Capture<LoginAnswer> c;
             backend.LoginWithDevice({"draughts", "", true}, c.Callback());
             return errorOf(c);
         },
         "Device id must not be empty"},
    };
    for (const auto& c : cases) {
        auto error = c.call();
        ASSERT_TRUE(error) << c.what;
        EXPECT_EQ(error->Code, BackendErrorCode::InvalidRequest) << c.what;
        EXPECT_EQ(error->Message, c.message) << c.what;
    }

    const StoredAccount after = *backend.FindAccountByDevice("device-a");
    EXPECT_EQ(after.UserData, before.UserData);
    EXPECT_EQ(after.Statistics, before.Statistics);
    EXPECT_EQ(after.DisplayName, before.DisplayName);
    EXPECT_EQ(after.AvatarUrl, before.AvatarUrl);
    EXPECT_EQ(backend.AccountCount(), 1u);
    EXPECT_EQ(backend.SessionAccountId(), before.Id);  // a refused login keeps the session
}

TEST_F(ValidationTest, AnAccountHoldsABoundedNumberOfUserDataKeys) {
    Login(backend, "device-a");
    for (int batch = 0; batch < 4; ++batch) {
        UserDataMap data;
        for (int i = 0; i < 50; ++i)
            data.emplace(std::to_string(batch * 50 + i), std::string(1, 'v'));
        Capture<BackendDone> c;
        backend.UpdateUserData(data, c.Callback());
        ASSERT_TRUE(Succeeded(c.Get()));
    }
    Capture<BackendDone> overflow, overwrite;
    backend.UpdateUserData({{"one-too-many", "v"}}, overflow.Callback());
    backend.UpdateUserData({{"0", "changed"}}, overwrite.Callback());
    ASSERT_FALSE(overflow.Get().Ok());
    EXPECT_EQ(overflow.Get().Error->Message, "An account holds at most 200 user data keys");
    EXPECT_TRUE(Succeeded(overwrite.Get()));  // replacing a key adds none
    EXPECT_EQ(backend.FindAccountByDevice("device-a")->UserData.size(), 200u);
}

}  // namespace
