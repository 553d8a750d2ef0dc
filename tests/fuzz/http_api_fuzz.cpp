// An HTTP request as bytes, read by the same parser and limits as a connection reads it, then
// answered by the API dispatcher (accounts and wallet) over a fresh in-memory store holding
// one logged-in account
// (the text "@TICKET@" in the input stands for its session ticket, so the calls behind the
// ticket check are reached too). Every answer is a JSON object; an error is the one shape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <nlohmann/json.hpp>

#include "account_rules/account_service.h"
#include "account_rules/memory_account_store.h"
#include "account_rules/wallet_service.h"
#include "server/api/backend_api.h"

namespace http = boost::beast::http;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static boost::asio::io_context ioc;
    auto store = std::make_shared<AccountRules::MemoryAccountStore>();
    auto service = std::make_shared<AccountRules::AccountService>(store);
    auto login = service->LoginWithDevice({"draughts", "fuzz-device", true});
    if (!login.Ok()) std::abort();
    // No variants: a match against the computer is refused as an unknown rule.
    auto wallet = std::make_shared<AccountRules::WalletService>(
        store, AccountRules::WalletSettings{}, [](const std::string&) -> const ::Rule* { return nullptr; });
    Server::BackendApi api(service, wallet, ioc.get_executor(), {2, 2});

    std::string bytes(reinterpret_cast<const char*>(data), size);
    for (auto at = bytes.find("@TICKET@"); at != std::string::npos; at = bytes.find("@TICKET@", at))
        bytes.replace(at, 8, login.Value.SessionTicket);

    http::request_parser<http::string_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(Server::MAX_HEADER_BYTES));
    parser.body_limit(Server::MAX_BODY_BYTES);
    parser.eager(true);
    boost::beast::error_code ec;
    parser.put(boost::asio::buffer(bytes), ec);
    if (!ec && !parser.is_done()) parser.put_eof(ec);
    if (ec || !parser.is_done()) return 0;  // the connection answers 400, 413 or 431 itself

    Server::HttpResponse response = api.Answer(parser.get(), "127.0.0.1");
    const auto body = nlohmann::json::parse(response.body(), nullptr, false);
    if (!body.is_object()) std::abort();
    if (response.result_int() >= 400) {
        if (!body.contains("error") || !body["error"].is_object() || !body["error"].contains("code") ||
            !body["error"]["code"].is_string() || !body["error"].contains("message"))
            std::abort();
    }
    return 0;
}
