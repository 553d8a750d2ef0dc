// The wire forms of the account records: "Coins" as decimal text, the three statistics in
// their fixed order, and what a damaged stored value reads as.
#include <gtest/gtest.h>

#include <limits>

#include "account/player_records.h"
#include "platform/services/log.h"

namespace {

using Model::PlayerData;
using Model::PlayerStatics;
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(PlayerRecords, CoinsAreWrittenAsOneDecimalEntry) {
    EXPECT_EQ(PlayerData{1000}.ToDict(), (Platform::UserDataMap{{"Coins", "1000"}}));
    EXPECT_EQ(PlayerData{-25}.ToDict(), (Platform::UserDataMap{{"Coins", "-25"}}));
    EXPECT_EQ(PlayerData{0}.ToDict(), (Platform::UserDataMap{{"Coins", "0"}}));
}

TEST(PlayerRecords, CoinsSurviveTheRoundTripAtEveryRange) {
    for (std::int32_t coins : {0, 1, -1, 1000, 999999, kMax, kMin}) {
        SCOPED_TRACE(coins);
        EXPECT_EQ(PlayerData::FromDict(PlayerData{coins}.ToDict()).Coins, coins);
    }
}

TEST(PlayerRecords, AbsentCoinsReadAsZeroWithoutAWarning) {
    Platform::LogCapture log;
    EXPECT_EQ(PlayerData::FromDict({}).Coins, 0);
    EXPECT_EQ(PlayerData::FromDict({{"Gems", "12"}}).Coins, 0);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(PlayerRecords, StoredCoinsThatAreNotADecimalIntegerReadAsZeroWithAWarning) {
    Platform::SetLogToStderr(false);
    for (const char* text : {"", "lots", "12abc", " 12", "12 ", "+5", "1.5", "1e3", "0x10", "--1",
                             "2147483648", "-2147483649", "99999999999999999999"}) {
        SCOPED_TRACE(text);
        Platform::LogCapture log;
        EXPECT_EQ(PlayerData::FromDict({{"Coins", text}}).Coins, 0);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_TRUE(log.Contains("Warning: ")) << log.Lines()[0];
        EXPECT_TRUE(log.Contains("\"Coins\"")) << log.Lines()[0];
    }
    Platform::SetLogToStderr(true);
}

TEST(PlayerRecords, StatisticsAreListedInTheirFixedOrder) {
    auto dictionary = PlayerStatics{300, 7, 4, 2}.ToDict();
    std::vector<std::pair<std::string, std::int32_t>> entries(dictionary.begin(), dictionary.end());
    EXPECT_EQ(entries,
              (std::vector<std::pair<std::string, std::int32_t>>{
                  {"Experience", 300}, {"GameDrawn", 2}, {"GamePlayed", 7}, {"GameWon", 4}}));
    EXPECT_EQ((std::vector<std::string>(PlayerStatics::KEYS.begin(), PlayerStatics::KEYS.end())),
              (std::vector<std::string>{"Experience", "GamePlayed", "GameWon", "GameDrawn"}));
}

TEST(PlayerRecords, StatisticsReadEachValueFromItsOwnEntryAndZeroForAnAbsentOne) {
    EXPECT_EQ(PlayerStatics::FromDict({}), (PlayerStatics{0, 0, 0}));
    EXPECT_EQ(PlayerStatics::FromDict({{"GameWon", 3}}), (PlayerStatics{0, 0, 3}));
    EXPECT_EQ(PlayerStatics::FromDict({{"GamePlayed", 9}, {"Level", 5}}), (PlayerStatics{0, 9, 0}));
    EXPECT_EQ(PlayerStatics::FromDict({{"GameDrawn", 4}}), (PlayerStatics{0, 0, 0, 4}));
    for (PlayerStatics statics :
         {PlayerStatics{0, 0, 0}, PlayerStatics{100, 2, 1}, PlayerStatics{kMax, kMax, kMin}}) {
        EXPECT_EQ(PlayerStatics::FromDict(statics.ToDict()), statics);
    }
}

}  // namespace
