#include "platform/services/curl_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/services/main_thread_queue.h"

namespace Platform {
namespace {

std::once_flag g_curlInit;

void Deliver(HttpCompletion completion, HttpResponse response) {
    MainThread().Post([completion = std::move(completion), response = std::move(response)] {
        if (completion) completion(response);
    });
}

struct Pending {
    HttpRequest request;
    HttpCompletion completion;
};

// One transfer in flight, owned by the worker thread.
struct Transfer {
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpRequest request;
    HttpCompletion completion;
    HttpResponse response;
    std::size_t limit = 0;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (headerList) curl_slist_free_all(headerList);
        if (easy) curl_easy_cleanup(easy);
    }
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::size_t bytes = size * count;
    if (transfer->response.body.size() + bytes > transfer->limit) {
        transfer->tooLarge = true;
        return 0;  // makes curl stop with a write error
    }
    transfer->response.body.append(data, bytes);
    return bytes;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::size_t bytes = size * count;
    std::string line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        transfer->response.headers.clear();  // a new answer after a redirect
        return bytes;
    }
    auto colon = line.find(':');
    if (colon == std::string::npos) return bytes;
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::size_t start = line.find_first_not_of(" \t", colon + 1);
    std::string value = start == std::string::npos ? std::string() : line.substr(start);
    transfer->response.headers.emplace_back(std::move(name), std::move(value));
    return bytes;
}

}  // namespace

struct CurlHttpClient::Worker {
    Options options;
    CURLM* multi = nullptr;
    std::mutex mutex;
    std::deque<Pending> incoming;
    bool stopping = false;
    std::thread thread;

    std::map<CURL*, std::unique_ptr<Transfer>> active;

    // Empty text when the transfer is under way.
    std::string Start(Pending pending) {
        auto transfer = std::make_unique<Transfer>();
        transfer->request = std::move(pending.request);
        transfer->completion = std::move(pending.completion);
        transfer->limit = options.maxResponseBytes;
        CURL* easy = curl_easy_init();
        if (!easy) {
            Deliver(std::move(transfer->completion),
                    HttpResponse{0, {}, {}, "curl_easy_init failed"});
            return {};
        }
        transfer->easy = easy;
        const HttpRequest& request = transfer->request;
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        // Nothing but http(s), also where a redirect points, so an address from outside can
        // never read a local file or speak another protocol.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(options.maxRedirects));
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(options.connectTimeout.count()));
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(options.maxResponseBytes));
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());

        for (const auto& [name, value] : request.headers) {
            std::string line = value.empty() ? name + ";" : name + ": " + value;
            transfer->headerList = curl_slist_append(transfer->headerList, line.c_str());
        }
        // No "100 continue" round trip before a body.
        transfer->headerList = curl_slist_append(transfer->headerList, "Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headerList);

        if (request.method == "GET") {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else {
            if (request.method == "POST")
                curl_easy_setopt(easy, CURLOPT_POST, 1L);
            else
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
            if (request.method != "DELETE" || !request.body.empty()) {
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                 static_cast<curl_off_t>(request.body.size()));
                curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
            }
        }

        if (CURLMcode code = curl_multi_add_handle(multi, easy); code != CURLM_OK)
            return curl_multi_strerror(code);
        active[easy] = std::move(transfer);
        return {};
    }

    void Finish(CURL* easy, CURLcode result) {
        auto it = active.find(easy);
        if (it == active.end()) return;
        std::unique_ptr<Transfer> transfer = std::move(it->second);
        active.erase(it);
        curl_multi_remove_handle(multi, easy);
        HttpResponse& response = transfer->response;
        if (result == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            response.status = static_cast<int>(status);
        } else {
            response.status = 0;
            response.body.clear();
            if (transfer->tooLarge || result == CURLE_FILESIZE_EXCEEDED)
                response.error = "The response is larger than " +
                                 std::to_string(options.maxResponseBytes) + " bytes";
            else if (transfer->errorText[0] != '\0')
                response.error = transfer->errorText;
            else
                response.error = curl_easy_strerror(result);
        }
        Deliver(std::move(transfer->completion), std::move(response));
    }

    void Run() {
        while (true) {
            std::deque<Pending> batch;
            {
                std::lock_guard lock(mutex);
                if (stopping) break;
                batch.swap(incoming);
            }
            for (Pending& pending : batch) {
                HttpCompletion completion = pending.completion;
                std::string error = Start(std::move(pending));
                if (!error.empty()) Deliver(std::move(completion), HttpResponse{0, {}, {}, error});
            }
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE)
                    Finish(message->easy_handle, message->data.result);
            }
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // Shutting down: whatever is still pending fails.
        for (auto& [easy, transfer] : active) {
            curl_multi_remove_handle(multi, easy);
            Deliver(std::move(transfer->completion),
                    HttpResponse{0, {}, {}, "The request was cancelled"});
        }
        active.clear();
        std::lock_guard lock(mutex);
        for (Pending& pending : incoming)
            Deliver(std::move(pending.completion),
                    HttpResponse{0, {}, {}, "The request was cancelled"});
        incoming.clear();
    }
};

void EnsureCurlInitialized() {
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlHttpClient::CurlHttpClient() : CurlHttpClient(Options{}) {}

CurlHttpClient::CurlHttpClient(Options options) : _worker(std::make_unique<Worker>()) {
    EnsureCurlInitialized();
    _worker->options = options;
    _worker->multi = curl_multi_init();
    _worker->thread = std::thread([worker = _worker.get()] { worker->Run(); });
}

CurlHttpClient::~CurlHttpClient() {
    {
        std::lock_guard lock(_worker->mutex);
        _worker->stopping = true;
    }
    curl_multi_wakeup(_worker->multi);
    _worker->thread.join();
    curl_multi_cleanup(_worker->multi);
}

void CurlHttpClient::Send(HttpRequest request, HttpCompletion completion) {
    if (std::string refused = CheckHttpRequest(request); !refused.empty()) {
        Deliver(std::move(completion), HttpResponse{0, {}, {}, refused});
        return;
    }
    {
        std::lock_guard lock(_worker->mutex);
        _worker->incoming.push_back({std::move(request), std::move(completion)});
    }
    curl_multi_wakeup(_worker->multi);
}

}  // namespace Platform
