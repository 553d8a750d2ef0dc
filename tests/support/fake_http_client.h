#pragma once
// An in-process HTTP client for tests: answers from a table of (method, url) routes, or from
// a handler, and records every request. Like the real client it completes later, on the main
// thread, when Platform::MainThread() is drained. Unknown routes answer 404.
#include <map>
#include <utility>

#include "platform/services/http_client.h"

namespace Platform {

class FakeHttpClient : public HttpClient {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    void Route(const std::string& method, const std::string& url, HttpResponse response);
    // Asked for requests that no route matches.
    void SetHandler(Handler handler) { _handler = std::move(handler); }

    void Send(HttpRequest request, HttpCompletion completion) override;

    const std::vector<HttpRequest>& Requests() const { return _requests; }

private:
    std::map<std::pair<std::string, std::string>, HttpResponse> _routes;
    Handler _handler;
    std::vector<HttpRequest> _requests;
};

}  // namespace Platform
