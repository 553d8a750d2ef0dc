#pragma once
// The game backend's HTTP API (docs/backend-api.md): routes each request under /v1 to the
// account service, turning JSON bodies and query parameters into the service's records and
// its answers and errors back into JSON. Database work runs on the API's own worker threads,
// so a slow commit never holds up the network threads.
#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "account_rules/account_service.h"
#include "account_rules/wallet_service.h"
#include "server/http/http_types.h"

namespace Server {

// Limits on logins, each a number a minute (0: no limit), in bursts of as many.
struct ApiLimits {
    int NewAccountsPerAddress = 0;  // accounts created from one client address
    int LoginsPerAccount = 0;       // logins of one account
};

class BackendApi {
public:
    // `workers` runs the service calls (a thread pool's executor).
    BackendApi(std::shared_ptr<AccountRules::AccountService> service,
               std::shared_ptr<AccountRules::WalletService> wallet,
               boost::asio::any_io_executor workers, ApiLimits limits = {});

    // The request handler of the HTTP sessions.
    void Handle(HttpRequest&& request, Respond respond, const std::string& clientAddress);

    // Answers one request on the calling thread (what the worker threads run).
    HttpResponse Answer(const HttpRequest& request, const std::string& clientAddress = {});

    struct Limiters;

private:
    std::shared_ptr<AccountRules::AccountService> _service;
    std::shared_ptr<AccountRules::WalletService> _wallet;
    boost::asio::any_io_executor _workers;
    std::shared_ptr<Limiters> _limiters;
};

}  // namespace Server
