#pragma once
// The account store the operator chose: a PostgreSQL server when --db names one, else the
// SQLite file.
#include <memory>

#include "account_rules/account_store.h"
#include "server/app/server_options.h"

namespace Server {

std::shared_ptr<AccountRules::AccountStore> OpenAccountStore(const ServerOptions& options);

}  // namespace Server
