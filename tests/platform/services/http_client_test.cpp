#include "platform/services/curl_http_client.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "local_server.h"
#include "platform/services/main_thread_queue.h"
#include "support/fake_http_client.h"

using namespace std::chrono_literals;
using Platform::HttpRequest;
using Platform::HttpResponse;
namespace http = boost::beast::http;

namespace {

// Sends one request and drains the main-thread queue until its completion arrives, as the
// frame loop would.
std::optional<HttpResponse> Exchange(Platform::HttpClient& client, HttpRequest request,
                                     std::chrono::milliseconds wait = 10s) {
    std::optional<HttpResponse> result;
    int completions = 0;
    client.Send(std::move(request), [&](HttpResponse response) {
        ++completions;
        result = std::move(response);
    });
    auto deadline = std::chrono::steady_clock::now() + wait;
    while (!result && std::chrono::steady_clock::now() < deadline) {
        Platform::MainThread().Drain();
        std::this_thread::sleep_for(2ms);
    }
    Platform::MainThread().Drain();
    EXPECT_LE(completions, 1);
    return result;
}

HttpRequest Request(std::string method, std::string url, std::string body = {}) {
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.body = std::move(body);
    return request;
}

}  // namespace

TEST(FakeHttpClient, AnswersFromItsTableOnTheMainThreadAndRecordsRequests) {
    Platform::FakeHttpClient fake;
    fake.Route("GET", "https://backend/api/ping", {200, "pong", {}, ""});
    fake.Route("POST", "https://backend/api/login", {0, "", {}, "Could not connect"});

    bool called = false;
    fake.Get("https://backend/api/ping", {{"X-Ticket", "t"}}, [&](HttpResponse r) {
        called = true;
        EXPECT_TRUE(r.Ok());
        EXPECT_EQ(r.body, "pong");
    });
    EXPECT_FALSE(called);  // never inside Send
    Platform::MainThread().Drain();
    EXPECT_TRUE(called);

    auto failed = Exchange(fake, Request("POST", "https://backend/api/login", "{}"));
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->Ok());
    EXPECT_EQ(failed->error, "Could not connect");

    auto unknown = Exchange(fake, Request("GET", "https://backend/nothing"));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);

    ASSERT_EQ(fake.Requests().size(), 3u);
    EXPECT_EQ(fake.Requests()[0].headers, (Platform::HttpHeaders{{"X-Ticket", "t"}}));
    EXPECT_EQ(fake.Requests()[1].body, "{}");
}

TEST(FakeHttpClient, HandlerAnswersUnroutedRequests) {
    Platform::FakeHttpClient fake;
    fake.SetHandler([](const HttpRequest& r) {
        return HttpResponse{201, "echo:" + r.body, {}, ""};
    });
    auto response = Exchange(fake, Request("PUT", "http://x/y", "abc"));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 201);
    EXPECT_EQ(response->body, "echo:abc");
}

TEST(HttpRequestCheck, RefusesWhatCouldReachBeyondHttp) {
    struct Case {
        HttpRequest request;
        bool accepted;
    } cases[] = {
        {Request("GET", "http://127.0.0.1/x"), true},
        {Request("GET", "HTTPS://host/x"), true},
        {Request("GET", "file:///etc/passwd"), false},
        {Request("GET", "ftp://host/x"), false},
        {Request("GET", "host/x"), false},
        {Request("PATCH", "http://host/x"), false},
        {Request("GET", "http://host/x\r\nInjected: 1"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::CheckHttpRequest(c.request).empty(), c.accepted) << c.request.url;
    HttpRequest smuggling = Request("GET", "http://host/x");
    smuggling.headers = {{"X-Name", "value\r\nX-Admin: yes"}};
    EXPECT_FALSE(Platform::CheckHttpRequest(smuggling).empty());
    smuggling.headers = {{"Bad:Name", "v"}};
    EXPECT_FALSE(Platform::CheckHttpRequest(smuggling).empty());
}

class CurlHttpClientTest : public ::testing::Test {
protected:
    LocalHttpServer server{[this](const LocalHttpServer::Request& request) {
        LocalHttpServer::Response response{http::status::ok, request.version()};
        std::string target(request.target());
        if (target == "/echo") {
            response.set("X-Method", std::string(request.method_string()));
            response.set("X-Seen-Header", std::string(request["X-Ticket"]));
            response.body() = request.body();
        } else if (target == "/big") {
            response.body() = std::string(4096, 'x');
        } else if (target == "/slow") {
            std::this_thread::sleep_for(1500ms);
            response.body() = "late";
        } else if (target == "/redirect-to-file") {
            response.result(http::status::found);
            response.set(http::field::location, "file:///etc/passwd");
        } else if (target == "/redirect") {
            response.result(http::status::found);
            response.set(http::field::location, "/echo");
        } else {
            response.result(http::status::not_found);
            response.body() = "no such thing";
        }
        return response;
    }};
};

TEST_F(CurlHttpClientTest, GetAndPostReachTheServerWithHeadersAndBody) {
    Platform::CurlHttpClient client;
    HttpRequest post = Request("POST", server.Url("/echo"), "{\"coins\":5}");
    post.headers = {{"X-Ticket", "abc"}, {"Content-Type", "application/json"}};
    auto posted = Exchange(client, post);
    ASSERT_TRUE(posted);
    EXPECT_TRUE(posted->Ok()) << posted->error;
    EXPECT_EQ(posted->status, 200);
    EXPECT_EQ(posted->body, "{\"coins\":5}");
    EXPECT_EQ(posted->Header("x-method"), "POST");
    EXPECT_EQ(posted->Header("x-seen-header"), "abc");

    auto missing = Exchange(client, Request("GET", server.Url("/missing")));
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->error.empty());  // an answer arrived; its status says what
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->body, "no such thing");
    EXPECT_FALSE(missing->Ok());

    auto redirected = Exchange(client, Request("GET", server.Url("/redirect")));
    ASSERT_TRUE(redirected);
    EXPECT_EQ(redirected->status, 200);
    EXPECT_EQ(redirected->Header("x-method"), "GET");
}

TEST_F(CurlHttpClientTest, ResponseOverTheSizeLimitIsAnError) {
    Platform::CurlHttpClient client({.maxResponseBytes = 1000});
    auto response = Exchange(client, Request("GET", server.Url("/big")));
    ASSERT_TRUE(response);
    EXPECT_FALSE(response->Ok());
    EXPECT_NE(response->error.find("larger than 1000 bytes"), std::string::npos) << response->error;
    EXPECT_TRUE(response->body.empty());
}

TEST_F(CurlHttpClientTest, SlowAnswerTimesOut) {
    Platform::CurlHttpClient client;
    HttpRequest request = Request("GET", server.Url("/slow"));
    request.timeout = 200ms;
    auto response = Exchange(client, request);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 0);
    EXPECT_FALSE(response->error.empty());
}

TEST_F(CurlHttpClientTest, RefusesOtherProtocolsAlsoThroughRedirects) {
    Platform::CurlHttpClient client;
    auto local = Exchange(client, Request("GET", "file:///etc/passwd"));
    ASSERT_TRUE(local);
    EXPECT_FALSE(local->error.empty());
    EXPECT_TRUE(local->body.empty());

    auto redirected = Exchange(client, Request("GET", server.Url("/redirect-to-file")));
    ASSERT_TRUE(redirected);
    EXPECT_FALSE(redirected->Ok());
    EXPECT_EQ(redirected->body.find("root:"), std::string::npos);
}

TEST(CurlHttpClient, UnreachableServerIsAnErrorValue) {
    Platform::CurlHttpClient client;
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    auto port = probe.local_endpoint().port();
    probe.close();
    auto response =
        Exchange(client, Request("GET", "http://127.0.0.1:" + std::to_string(port) + "/"));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 0);
    EXPECT_FALSE(response->error.empty());
}

TEST(CurlHttpClient, DestroyingTheClientCompletesPendingRequestsWithAnError) {
    LocalHttpServer slow([](const LocalHttpServer::Request& request) {
        std::this_thread::sleep_for(500ms);
        return LocalHttpServer::Response{http::status::ok, request.version()};
    });
    std::optional<HttpResponse> result;
    {
        Platform::CurlHttpClient client;
        client.Get(slow.Url("/"), {}, [&](HttpResponse r) { result = std::move(r); });
        std::this_thread::sleep_for(50ms);
    }
    Platform::MainThread().Drain();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, "The request was cancelled");
}

TEST_F(CurlHttpClientTest, HttpsIsSpokenAndAPlainServerFailsTheHandshake) {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    EXPECT_TRUE(info->features & CURL_VERSION_SSL);
    // TLS against a plain-HTTP port: the handshake must fail rather than fall back to http.
    std::string url = server.Url("/echo");
    url.replace(0, 4, "https");
    // Through the process-wide default client, which must also shut down cleanly at exit.
    auto response = Exchange(Platform::Http(), Request("GET", url));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 0);
    EXPECT_FALSE(response->error.empty());
}
