#include "server/http/error_response.h"

#include <nlohmann/json.hpp>

namespace Server {

namespace http = boost::beast::http;

const char* ErrorCodeFor(http::status status) {
    switch (status) {
        case http::status::bad_request: return "invalid_request";
        case http::status::unauthorized: return "not_logged_in";
        case http::status::forbidden: return "access_denied";
        case http::status::not_found: return "not_found";
        case http::status::method_not_allowed: return "method_not_allowed";
        case http::status::payload_too_large: return "body_too_large";
        case http::status::request_header_fields_too_large: return "header_too_large";
        case http::status::too_many_requests: return "too_many_requests";
        case http::status::upgrade_required: return "upgrade_required";
        case http::status::service_unavailable: return "unavailable";
        default: return "service_error";
    }
}

HttpResponse JsonResponse(http::status status, std::string body, unsigned version,
                          bool keepAlive) {
    HttpResponse response{status, version};
    response.set(http::field::server, "draughts-server");
    response.set(http::field::content_type, "application/json");
    response.set(http::field::cache_control, "no-store");
    response.keep_alive(keepAlive);
    response.body() = std::move(body);
    response.prepare_payload();
    return response;
}

HttpResponse ErrorResponse(http::status status, const std::string& code,
                           const std::string& message, unsigned version, bool keepAlive) {
    nlohmann::json body = {{"error", {{"code", code}, {"message", message}}}};
    // Messages may quote what a client sent; never let bad bytes break the answer.
    return JsonResponse(status, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                        version, keepAlive);
}

HttpResponse ErrorResponse(http::status status, const std::string& message, unsigned version,
                           bool keepAlive) {
    return ErrorResponse(status, ErrorCodeFor(status), message, version, keepAlive);
}

}  // namespace Server
