#pragma once
// The limits the game backend enforces on what it stores: the account rules' checks, under
// the platform's names (see account_rules/account_limits.h).
#include "account_rules/account_limits.h"
#include "platform/backend/backend_error.h"
#include "platform/backend/backend_records.h"

namespace Platform {

namespace BackendLimits = AccountRules::BackendLimits;

using AccountRules::NormalizeDisplayName;
using AccountRules::ValidateApplicationId;
using AccountRules::ValidateAvatarUrl;
using AccountRules::ValidateDeviceLogin;
using AccountRules::ValidateLeaderboardAroundPlayerRequest;
using AccountRules::ValidateLeaderboardRequest;
using AccountRules::ValidateStatisticName;
using AccountRules::ValidateStatisticUpdates;
using AccountRules::ValidateUserDataKeys;
using AccountRules::ValidateUserDataUpdate;

}  // namespace Platform
