#include "support/fake_http_client.h"

#include "platform/services/main_thread_queue.h"

namespace Platform {

void FakeHttpClient::Route(const std::string& method, const std::string& url,
                           HttpResponse response) {
    _routes[{method, url}] = std::move(response);
}

void FakeHttpClient::Send(HttpRequest request, HttpCompletion completion) {
    _requests.push_back(request);
    HttpResponse response;
    if (std::string refused = CheckHttpRequest(request); !refused.empty()) {
        response.error = refused;
    } else if (auto it = _routes.find({request.method, request.url}); it != _routes.end()) {
        response = it->second;
    } else if (_handler) {
        response = _handler(request);
    } else {
        response.status = 404;
    }
    MainThread().Post([completion = std::move(completion), response = std::move(response)] {
        if (completion) completion(response);
    });
}

}  // namespace Platform
