#pragma once
// The one shape of every error answer: {"error": {"code": "...", "message": "..."}}.
#include <string>

#include <boost/beast/http/status.hpp>

#include "server/http/http_types.h"

namespace Server {

// The error code text that goes with a status (e.g. 404 -> "not_found").
const char* ErrorCodeFor(boost::beast::http::status status);

HttpResponse ErrorResponse(boost::beast::http::status status, const std::string& message,
                           unsigned version, bool keepAlive);
// With its own code text, for the cases a status alone does not name.
HttpResponse ErrorResponse(boost::beast::http::status status, const std::string& code,
                           const std::string& message, unsigned version, bool keepAlive);

// A JSON body answer with the headers every answer carries.
HttpResponse JsonResponse(boost::beast::http::status status, std::string body, unsigned version,
                          bool keepAlive);

}  // namespace Server
