#pragma once
// The request and answer records of the game backend calls: the account rules' records,
// under the platform's names (see account_rules/account_records.h and wallet_records.h).
#include "account_rules/account_records.h"
#include "account_rules/wallet_records.h"

namespace Platform {

using AccountRules::AccountInfo;
using AccountRules::ClaimedOutcome;
using AccountRules::CoinsAnswer;
using AccountRules::ComputerMatchAnswer;
using AccountRules::ComputerMatchResult;
using AccountRules::ComputerMatchTicket;
using AccountRules::DailyRewardAnswer;
using AccountRules::LedgerEntry;
using AccountRules::RewardedVideoTicket;
using AccountRules::WalletAnswer;
using AccountRules::AccountProfile;
using AccountRules::DeviceLoginRequest;
using AccountRules::DisplayNameAnswer;
using AccountRules::FriendEntry;
using AccountRules::FriendsAnswer;
using AccountRules::FriendsRequest;
using AccountRules::LeaderboardAnswer;
using AccountRules::LeaderboardAroundPlayerRequest;
using AccountRules::LeaderboardEntry;
using AccountRules::LeaderboardRequest;
using AccountRules::LoginAnswer;
using AccountRules::RealtimeTokenAnswer;
using AccountRules::StatisticsMap;
using AccountRules::StatisticUpdate;
using AccountRules::UserDataMap;
using AccountRules::UserDataRequest;

}  // namespace Platform
