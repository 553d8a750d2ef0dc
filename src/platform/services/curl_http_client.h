#pragma once
// HTTP(S) over libcurl on one worker thread that runs every transfer at once (a curl multi
// handle). Only http and https are spoken, also after redirects; certificates are verified;
// each request has its own time limit and the answer a size limit. Destroying the client
// ends the pending transfers, which complete with an error.
#include <memory>

#include "platform/services/http_client.h"

namespace Platform {

class CurlHttpClient : public HttpClient {
public:
    struct Options {
        std::size_t maxResponseBytes = 16 * 1024 * 1024;
        std::chrono::milliseconds connectTimeout{5000};
        int maxRedirects = 5;
    };

    CurlHttpClient();
    explicit CurlHttpClient(Options options);
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    void Send(HttpRequest request, HttpCompletion completion) override;

private:
    struct Worker;
    std::unique_ptr<Worker> _worker;
};

// Initialises libcurl (and its TLS library) once. A static that may come to hold a client must
// call this before it is constructed: statics are destroyed in reverse order, and a client
// outliving the TLS library's exit clean-up would free its state too late.
void EnsureCurlInitialized();

}  // namespace Platform
