#pragma once
// Asynchronous HTTP requests. Send returns at once; the completion is always delivered later
// on the main thread (through Platform::MainThread()), exactly once, also for failures.
// Implementations: CurlHttpClient (curl_http_client.h) and FakeHttpClient
// (tests/support/fake_http_client.h) for tests.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Platform {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";  // GET, POST, PUT or DELETE
    std::string url;             // http:// or https:// only
    HttpHeaders headers;
    std::string body;
    std::chrono::milliseconds timeout{15000};  // the whole exchange
};

struct HttpResponse {
    int status = 0;  // 0 when no answer arrived
    std::string body;
    HttpHeaders headers;  // names in lower case
    std::string error;    // empty when an answer arrived, whatever its status
    bool Ok() const { return error.empty() && status >= 200 && status < 300; }
    // The first header of that (lower-case) name, or empty.
    std::string Header(const std::string& name) const;
};

using HttpCompletion = std::function<void(HttpResponse)>;

class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual void Send(HttpRequest request, HttpCompletion completion) = 0;

    void Get(std::string url, HttpHeaders headers, HttpCompletion completion);
    void Post(std::string url, HttpHeaders headers, std::string body, HttpCompletion completion);
};

// A request the clients refuse before sending: not http(s), an unknown method, or a header
// that could smuggle in other headers (line breaks). Empty text when it is acceptable.
std::string CheckHttpRequest(const HttpRequest& request);

// The process-wide client; a CurlHttpClient is made on first use unless one was set.
void SetHttp(std::shared_ptr<HttpClient> client);
HttpClient& Http();

}  // namespace Platform
