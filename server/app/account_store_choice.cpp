#include "server/app/account_store_choice.h"

#include "server/storage/postgres_account_store.h"
#include "server/storage/sqlite_account_store.h"

namespace Server {

std::shared_ptr<AccountRules::AccountStore> OpenAccountStore(const ServerOptions& options) {
    if (!options.PostgresUri.empty())
        return std::make_shared<PostgresAccountStore>(options.PostgresUri,
                                                      static_cast<std::size_t>(options.DatabasePool));
    return std::make_shared<SqliteAccountStore>(options.DatabasePath);
}

}  // namespace Server
