#include "platform/services/http_client.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/services/curl_http_client.h"

namespace Platform {
namespace {

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

bool HasLineBreakOrNul(const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// Made on first use, after libcurl's own start-up, so that it is destroyed before libcurl's
// TLS library cleans up at exit.
struct CurrentClient {
    CurrentClient() { EnsureCurlInitialized(); }
    std::mutex mutex;
    std::shared_ptr<HttpClient> client;
};

CurrentClient& Current() {
    static CurrentClient current;
    return current;
}

}  // namespace

std::string HttpResponse::Header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (key == name) return value;
    return {};
}

void HttpClient::Get(std::string url, HttpHeaders headers, HttpCompletion completion) {
    HttpRequest request;
    request.url = std::move(url);
    request.headers = std::move(headers);
    Send(std::move(request), std::move(completion));
}

void HttpClient::Post(std::string url, HttpHeaders headers, std::string body,
                      HttpCompletion completion) {
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.body = std::move(body);
    Send(std::move(request), std::move(completion));
}

std::string CheckHttpRequest(const HttpRequest& request) {
    if (!StartsWithNoCase(request.url, "http://") && !StartsWithNoCase(request.url, "https://"))
        return "Only http and https addresses are allowed: " + request.url;
    if (HasLineBreakOrNul(request.url)) return "The address contains a line break";
    static const char* methods[] = {"GET", "POST", "PUT", "DELETE"};
    if (std::find(std::begin(methods), std::end(methods), request.method) == std::end(methods))
        return "Unsupported HTTP method: " + request.method;
    for (const auto& [name, value] : request.headers) {
        if (name.empty() || name.find(':') != std::string::npos || HasLineBreakOrNul(name) ||
            HasLineBreakOrNul(value))
            return "Invalid HTTP header: " + name;
    }
    return {};
}

void SetHttp(std::shared_ptr<HttpClient> client) {
    CurrentClient& current = Current();
    std::lock_guard lock(current.mutex);
    current.client = std::move(client);
}

HttpClient& Http() {
    CurrentClient& current = Current();
    std::lock_guard lock(current.mutex);
    if (!current.client) current.client = std::make_shared<CurlHttpClient>();
    return *current.client;
}

}  // namespace Platform
