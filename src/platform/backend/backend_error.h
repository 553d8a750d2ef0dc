#pragma once
// How every game backend call reports its outcome: the account rules' records, under the
// platform's names. A call's completion receives one BackendResult (see
// account_rules/account_records.h).
#include <functional>

#include "account_rules/account_records.h"

namespace Platform {

using AccountRules::BackendDone;
using AccountRules::BackendError;
using AccountRules::BackendErrorCode;
using AccountRules::BackendResult;

// A completion; may be empty when the caller does not need the answer.
template <class T>
using BackendCallback = std::function<void(const BackendResult<T>&)>;

}  // namespace Platform
