#include "server/api/backend_api.h"

#include <boost/asio/post.hpp>
#include <nlohmann/json.hpp>

#include "server/http/error_response.h"

namespace Server {

namespace http = boost::beast::http;
using nlohmann::json;

BackendApi::BackendApi(std::shared_ptr<AccountRules::AccountService> service,
                       boost::asio::any_io_executor workers)
    : _service(std::move(service)), _workers(std::move(workers)) {}

void BackendApi::Handle(HttpRequest&& request, Respond respond) {
    boost::asio::post(_workers, [this, request = std::move(request),
                                 respond = std::move(respond)]() mutable {
        HttpResponse response;
        try {
            response = Answer(request);
        } catch (const std::exception&) {
            response = ErrorResponse(http::status::internal_server_error, "The server failed",
                                     request.version(), request.keep_alive());
        }
        respond(std::move(response));
    });
}

HttpResponse BackendApi::Answer(const HttpRequest& request) {
    std::string_view target = request.target();
    std::string_view path = target.substr(0, target.find('?'));
    if (path == "/v1/health") {
        if (request.method() != http::verb::get)
            return ErrorResponse(http::status::method_not_allowed, "Use GET for this path",
                                 request.version(), request.keep_alive());
        return JsonResponse(http::status::ok, R"({"status":"ok"})", request.version(),
                            request.keep_alive());
    }
    return ErrorResponse(http::status::not_found, "Unknown path", request.version(),
                         request.keep_alive());
}

}  // namespace Server
