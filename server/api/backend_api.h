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

class BackendApi {
public:
    // `workers` runs the service calls (a thread pool's executor).
    BackendApi(std::shared_ptr<AccountRules::AccountService> service,
               std::shared_ptr<AccountRules::WalletService> wallet,
               boost::asio::any_io_executor workers);

    // The request handler of the HTTP sessions.
    void Handle(HttpRequest&& request, Respond respond);

    // Answers one request on the calling thread (what the worker threads run).
    HttpResponse Answer(const HttpRequest& request);

private:
    std::shared_ptr<AccountRules::AccountService> _service;
    std::shared_ptr<AccountRules::WalletService> _wallet;
    boost::asio::any_io_executor _workers;
};

}  // namespace Server
