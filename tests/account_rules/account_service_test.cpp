// The account service on a settable clock: session tickets and realtime tokens expire, are
// stored only as digests, and a token is good for its own account only.
#include <gtest/gtest.h>

#include "account_rules/account_service.h"
#include "account_rules/memory_account_store.h"

namespace {

using namespace AccountRules;

class AccountServiceTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryAccountStore> store = std::make_shared<MemoryAccountStore>();
    Clock::time_point now = Clock::time_point(std::chrono::hours(24 * 365 * 50));
    AccountService service{store, {}, OperatingSystemRandom(), [this] { return now; }};

    LoginAnswer Login(const std::string& device) {
        auto answer = service.LoginWithDevice({"draughts", device, true});
        EXPECT_TRUE(answer.Ok());
        return answer.Value;
    }
};

TEST_F(AccountServiceTest, ASessionLastsADayAndIsStoredOnlyAsADigest) {
    LoginAnswer me = Login("device-a");
    EXPECT_FALSE(store->FindSession(me.SessionTicket));
    EXPECT_TRUE(store->FindSession(Sha256Hex(me.SessionTicket)));

    now += std::chrono::hours(24) - std::chrono::seconds(1);
    EXPECT_TRUE(service.UpdateUserData(me.SessionTicket, {{"Theme", "1"}}).Ok());
    now += std::chrono::seconds(1);
    auto late = service.UpdateUserData(me.SessionTicket, {{"Theme", "2"}});
    ASSERT_FALSE(late.Ok());
    EXPECT_EQ(late.Error->Code, BackendErrorCode::NotLoggedIn);
    EXPECT_EQ(late.Error->Message, "The session has expired: log in again");
    EXPECT_EQ(store->FindAccount(me.AccountId)->UserData.at("Theme"), "1");

    // A fresh login opens a fresh session; logins now and then sweep the expired ones away.
    LoginAnswer back = Login("device-a");
    EXPECT_TRUE(service.Authenticate(back.SessionTicket).Ok());
    for (int i = 0; i < 1000; ++i) service.LoginWithDevice({"draughts", "device-a", true});
    EXPECT_FALSE(store->FindSession(Sha256Hex(me.SessionTicket)));
    EXPECT_TRUE(store->FindSession(Sha256Hex(back.SessionTicket)));
}

TEST_F(AccountServiceTest, ARealtimeTokenIsShortLivedTiedToItsAccountAndReplacedByTheNext) {
    LoginAnswer me = Login("device-a");
    LoginAnswer other = Login("device-b");
    auto first = service.GetRealtimeToken(me.SessionTicket, "draughts-rt");
    ASSERT_TRUE(first.Ok());
    const std::string token = first.Value.Token;
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(store->FindRealtimeToken(me.AccountId)->TokenHash, Sha256Hex(token));

    EXPECT_TRUE(service.CheckRealtimeToken(me.AccountId, token));
    EXPECT_FALSE(service.CheckRealtimeToken(other.AccountId, token));
    EXPECT_FALSE(service.CheckRealtimeToken(me.AccountId, ""));
    EXPECT_FALSE(service.CheckRealtimeToken("", token));
    EXPECT_FALSE(service.CheckRealtimeToken(me.AccountId, token.substr(0, 63) + "x"));

    now += std::chrono::minutes(10) - std::chrono::seconds(1);
    EXPECT_TRUE(service.CheckRealtimeToken(me.AccountId, token));
    now += std::chrono::seconds(1);
    EXPECT_FALSE(service.CheckRealtimeToken(me.AccountId, token));

    auto second = service.GetRealtimeToken(me.SessionTicket, "draughts-rt");
    auto third = service.GetRealtimeToken(me.SessionTicket, "draughts-rt");
    EXPECT_FALSE(service.CheckRealtimeToken(me.AccountId, second.Value.Token));
    EXPECT_TRUE(service.CheckRealtimeToken(me.AccountId, third.Value.Token));
}

TEST_F(AccountServiceTest, ALogOutEndsItsTicketAndTheRealtimeTokenButNotOtherSessions) {
    LoginAnswer phone = Login("device-a");
    LoginAnswer again = Login("device-a");
    const std::string token = service.GetRealtimeToken(phone.SessionTicket, "draughts-rt").Value.Token;
    ASSERT_TRUE(service.LogOut(phone.SessionTicket).Ok());
    auto after = service.UpdateUserData(phone.SessionTicket, {{"Coins", "1"}});
    ASSERT_FALSE(after.Ok());
    EXPECT_EQ(after.Error->Code, BackendErrorCode::NotLoggedIn);
    EXPECT_FALSE(service.CheckRealtimeToken(phone.AccountId, token));
    EXPECT_EQ(service.LogOut(phone.SessionTicket).Error->Code, BackendErrorCode::NotLoggedIn);
    EXPECT_TRUE(service.Authenticate(again.SessionTicket).Ok());
}

TEST_F(AccountServiceTest, TheDisplayNameIsReadableForTheRealtimeService) {
    LoginAnswer me = Login("device-a");
    EXPECT_EQ(service.DisplayNameOf(me.AccountId), "");
    ASSERT_TRUE(service.UpdateDisplayName(me.SessionTicket, " Ann ").Ok());
    EXPECT_EQ(service.DisplayNameOf(me.AccountId), "Ann");
    EXPECT_FALSE(service.DisplayNameOf("NOSUCHACCOUNT"));
}

}  // namespace
