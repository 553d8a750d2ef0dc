// The HTTP backend client on its own: what each call puts on the wire, how answers and
// HTTP errors come back, that the ticket goes only where it belongs, and that a server that
// is gone or silent makes a call fail within its time limits.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/backend/http/http_backend_client.h"
#include "support/fake_http_client.h"
#include "platform/services/log.h"
#include "platform/services/main_thread_queue.h"

namespace {

using namespace Platform;
using nlohmann::json;
using namespace std::chrono_literals;

// Waits (draining the main-thread queue as the frame loop would) until the answer came.
template <class T>
struct Answer {
    std::shared_ptr<std::optional<BackendResult<T>>> slot =
        std::make_shared<std::optional<BackendResult<T>>>();
    BackendCallback<T> Callback() {
        auto s = slot;
        return [s](const BackendResult<T>& result) {
            EXPECT_FALSE(s->has_value()) << "a completion ran twice";
            *s = result;
        };
    }
    const BackendResult<T>& Wait(std::chrono::milliseconds limit = 5s) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!slot->has_value() && std::chrono::steady_clock::now() < end) {
            if (MainThread().Drain() == 0) std::this_thread::sleep_for(2ms);
        }
        if (!slot->has_value())
            *slot = BackendResult<T>::Failure(BackendErrorCode::ServiceError, "TEST: no answer");
        return **slot;
    }
};

HttpResponse Json(int status, const json& body) {
    HttpResponse response;
    response.status = status;
    response.body = body.dump();
    return response;
}

class HttpBackendClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::SetLogToStderr(false);
        fake = std::make_shared<FakeHttpClient>();
        fake->SetHandler([this](const HttpRequest& request) { return handler(request); });
        client = std::make_unique<HttpBackendClient>(
            HttpBackendClient::Options{"http://127.0.0.1:7350", 1000ms, 2000ms}, fake);
    }
    void TearDown() override {
        while (MainThread().Drain() > 0) {
        }
        Platform::SetLogToStderr(true);
    }

    // Logs in with ticket "T-secret" as account "A1".
    void LogIn() {
        handler = [](const HttpRequest&) {
            return Json(
                200,
                {{"account_id", "A1"}, {"newly_created", true}, {"session_ticket", "T-secret"}});
        };
        Answer<LoginAnswer> login;
        client->LoginWithDevice({"DRAUGHTS", "dev-1", true}, login.Callback());
        ASSERT_TRUE(login.Wait().Ok());
    }

    std::string Header(const HttpRequest& request, const std::string& name) {
        for (const auto& [n, v] : request.headers)
            if (n == name) return v;
        return "<none>";
    }

    std::function<HttpResponse(const HttpRequest&)> handler = [](const HttpRequest&) {
        return Json(200, json::object());
    };
    std::shared_ptr<FakeHttpClient> fake;
    std::unique_ptr<HttpBackendClient> client;
};

TEST_F(HttpBackendClientTest, LoginSendsTheDeviceAndOpensTheSessionWhenTheAnswerArrives) {
    handler = [](const HttpRequest&) {
        return Json(
            200, {{"account_id", "A1"}, {"newly_created", true}, {"session_ticket", "T-secret"}});
    };
    Answer<LoginAnswer> login;
    client->LoginWithDevice({"DRAUGHTS", "dev-1", true}, login.Callback());
    EXPECT_FALSE(client->HasSession());  // not before the answer is delivered
    const auto& result = login.Wait();
    ASSERT_TRUE(result.Ok());
    EXPECT_EQ(result.Value.AccountId, "A1");
    EXPECT_TRUE(result.Value.NewlyCreated);
    EXPECT_TRUE(client->HasSession());
    EXPECT_EQ(client->SessionAccountId(), "A1");

    ASSERT_EQ(fake->Requests().size(), 1u);
    const HttpRequest& sent = fake->Requests()[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.url, "http://127.0.0.1:7350/v1/login/device");
    EXPECT_EQ(json::parse(sent.body),
              (json{{"title_id", "DRAUGHTS"}, {"device_id", "dev-1"}, {"create_account", true}}));
    EXPECT_EQ(Header(sent, "Authorization"), "<none>");
    EXPECT_EQ(sent.timeout, 2000ms);
}

TEST_F(HttpBackendClientTest, EveryCallAfterTheLoginCarriesTheTicketAndHitsItsRoute) {
    LogIn();
    struct Case {
        std::function<void()> call;
        std::string method, url;
        json body;  // null: no body
    };
    const std::vector<Case> cases = {
        {[&] { client->GetRealtimeToken("rt-app", nullptr); },
         "POST",
         "/v1/realtime-token",
         {{"app_id", "rt-app"}}},
        {[&] { client->GetAccountInfo("A 1/x", nullptr); }, "GET",
         "/v1/accounts/A%201%2Fx?profile=avatar_url,display_name&statistics=true&user_data=true",
         nullptr},
        {[&] {
             client->GetUserData({"A1", {}}, nullptr);
         },
         "GET", "/v1/user-data/A1", nullptr},
        {[&] {
             client->UpdateUserData({{"Coins", "1000"}}, nullptr);
         },
         "PUT",
         "/v1/user-data",
         {{"data", {{"Coins", "1000"}}}}},
        {[&] {
             client->UpdateStatistics({{"Experience", 100}, {"GamePlayed", 1}}, nullptr);
         },
         "PUT",
         "/v1/statistics",
         {{"statistics",
           {{{"name", "Experience"}, {"value", 100}}, {{"name", "GamePlayed"}, {"value", 1}}}}}},
        {[&] { client->UpdateDisplayName("Guest7", nullptr); },
         "PUT",
         "/v1/display-name",
         {{"display_name", "Guest7"}}},
        {[&] { client->UpdateAvatarUrl("local/2", nullptr); },
         "PUT",
         "/v1/avatar-url",
         {{"url", "local/2"}}},
        {[&] {
             client->GetLeaderboard({"Experience", 0, 100}, nullptr);
         },
         "GET",
         "/v1/leaderboards/Experience?start=0&max=100&profile=display_name,avatar_url,statistics",
         nullptr},
        {[&] {
             client->GetLeaderboardAroundPlayer({"", "Experience", 1}, nullptr);
         },
         "GET",
         "/v1/leaderboards/Experience/around/A1?max=1&profile=display_name,avatar_url,statistics",
         nullptr},
        {[&] { client->GetFriends({true}, nullptr); }, "GET",
         "/v1/friends?include_social=true&profile=display_name,avatar_url,last_login", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " " + c.url);
        const std::size_t before = fake->Requests().size();
        c.call();
        ASSERT_EQ(fake->Requests().size(), before + 1);
        const HttpRequest& sent = fake->Requests().back();
        EXPECT_EQ(sent.method, c.method);
        EXPECT_EQ(sent.url, "http://127.0.0.1:7350" + c.url);
        EXPECT_EQ(Header(sent, "Authorization"), "Bearer T-secret");
        if (c.body.is_null()) {
            EXPECT_TRUE(sent.body.empty());
        } else {
            EXPECT_EQ(json::parse(sent.body), c.body);
        }
    }
}

TEST_F(HttpBackendClientTest, WithoutASessionNothingIsSentAndTheCallFailsLater) {
    Answer<AccountInfo> read;
    client->GetAccountInfo("A1", read.Callback());
    EXPECT_FALSE(read.slot->has_value());  // never inside the call
    const auto& result = read.Wait();
    ASSERT_FALSE(result.Ok());
    EXPECT_EQ(result.Error->Code, BackendErrorCode::NotLoggedIn);
    EXPECT_TRUE(fake->Requests().empty());

    LogIn();
    client->ClearSession();
    EXPECT_FALSE(client->HasSession());
    Answer<BackendDone> write;
    client->UpdateAvatarUrl("local/1", write.Callback());
    EXPECT_EQ(write.Wait().Error->Code, BackendErrorCode::NotLoggedIn);
    EXPECT_EQ(fake->Requests().size(), 1u);  // the login only
}

TEST_F(HttpBackendClientTest, ALogOutSendsTheTicketOnceAndForgetsTheSessionAtOnce) {
    LogIn();
    Answer<BackendDone> out;
    client->LogOut(out.Callback());
    EXPECT_FALSE(client->HasSession());
    EXPECT_TRUE(out.Wait().Ok());
    ASSERT_EQ(fake->Requests().size(), 2u);
    const HttpRequest& sent = fake->Requests().back();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.url, "http://127.0.0.1:7350/v1/logout");
    EXPECT_EQ(Header(sent, "Authorization"), "Bearer T-secret");
    Answer<BackendDone> write;
    client->UpdateAvatarUrl("local/1", write.Callback());
    EXPECT_EQ(write.Wait().Error->Code, BackendErrorCode::NotLoggedIn);
    EXPECT_EQ(fake->Requests().size(), 2u);
}

TEST_F(HttpBackendClientTest, AnswersAreReadIntoTheRecords) {
    LogIn();
    handler = [](const HttpRequest& request) {
        if (request.url.find("/v1/accounts/") != std::string::npos)
            return Json(200, {{"profile", {{"display_name", "Anna"}, {"avatar_url", "local/3"}}},
                              {"statistics", {{{"name", "Experience"}, {"value", 300}}}},
                              {"user_data", {{"Coins", {{"value", "250"}}}}}});
        if (request.url.find("/v1/user-data/") != std::string::npos)
            return Json(200,
                        {{"data", {{"Coins", {{"value", "250"}}}, {"Other", {{"value", "x"}}}}}});
        if (request.url.find("/v1/leaderboards/") != std::string::npos)
            return Json(200, {{"entries",
                               {{{"position", 0},
                                 {"account_id", "B2"},
                                 {"display_name", "Bob"},
                                 {"value", 900},
                                 {"profile",
                                  {{"display_name", "Bob"},
                                   {"avatar_url", "local/1"},
                                   {"statistics", {{{"name", "GameWon"}, {"value", 9}}}}}}}}}});
        if (request.url.find("/v1/friends") != std::string::npos)
            return Json(200, {{"friends",
                               {{{"account_id", "C3"},
                                 {"profile", {{"display_name", "Cleo"}}},
                                 {"last_login", 1700000000}}}}});
        return Json(200, {{"display_name", "Guest 7"}});
    };

    Answer<AccountInfo> info;
    client->GetAccountInfo("A1", info.Callback());
    const auto& account = info.Wait();
    ASSERT_TRUE(account.Ok()) << account.Error->Message;
    EXPECT_EQ(account.Value.Profile.AccountId, "A1");
    EXPECT_EQ(account.Value.Profile.DisplayName, "Anna");
    EXPECT_EQ(account.Value.Profile.AvatarUrl, "local/3");
    EXPECT_EQ(account.Value.Statistics, (StatisticsMap{{"Experience", 300}}));
    EXPECT_EQ(account.Value.UserData, (UserDataMap{{"Coins", "250"}}));

    Answer<UserDataMap> data;
    client->GetUserData({"A1", {"Coins", "Missing"}}, data.Callback());
    EXPECT_EQ(data.Wait().Value, (UserDataMap{{"Coins", "250"}}));

    Answer<LeaderboardAnswer> board;
    client->GetLeaderboard({"Experience", 0, 100}, board.Callback());
    const auto& entries = board.Wait().Value.Entries;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Position, 0);
    EXPECT_EQ(entries[0].Value, 900);
    EXPECT_EQ(entries[0].Profile.AccountId, "B2");
    EXPECT_EQ(entries[0].Profile.AvatarUrl, "local/1");
    EXPECT_EQ(entries[0].Statistics, (StatisticsMap{{"GameWon", 9}}));

    Answer<FriendsAnswer> friends;
    client->GetFriends({true}, friends.Callback());
    const auto& list = friends.Wait().Value.Friends;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Profile.DisplayName, "Cleo");
    ASSERT_TRUE(list[0].LastLogin);
    EXPECT_EQ(
        std::chrono::duration_cast<std::chrono::seconds>(list[0].LastLogin->time_since_epoch())
            .count(),
        1700000000);

    Answer<DisplayNameAnswer> name;
    client->UpdateDisplayName(" Guest 7 ", name.Callback());
    EXPECT_EQ(name.Wait().Value.DisplayName, "Guest 7");  // as the server stored it
}

TEST_F(HttpBackendClientTest, HttpErrorsAndUnreadableAnswersMapOntoTheErrorKinds) {
    LogIn();
    struct Case {
        HttpResponse response;
        BackendErrorCode code;
        std::string message;
    };
    const json error = {{"error", {{"code", "x"}, {"message", "Server says no"}}}};
    const std::vector<Case> cases = {
        {Json(400, error), BackendErrorCode::InvalidRequest, "Server says no"},
        {Json(401, error), BackendErrorCode::NotLoggedIn, "Server says no"},
        {Json(403, error), BackendErrorCode::AccessDenied, "Server says no"},
        {Json(404, error), BackendErrorCode::NotFound, "Server says no"},
        {Json(413, error), BackendErrorCode::InvalidRequest, "Server says no"},
        {Json(429, error), BackendErrorCode::ServiceError, "Server says no"},
        {HttpResponse{502, "<html>bad gateway</html>", {}, ""}, BackendErrorCode::ServiceError,
         "The game server answered HTTP 502"},
        {HttpResponse{0, "", {}, "Connection refused"}, BackendErrorCode::ServiceError,
         "The game server cannot be reached: Connection refused"},
        // A success whose body is not the documented shape is no success.
        {HttpResponse{200, "not json", {}, ""}, BackendErrorCode::ServiceError, ""},
        {Json(200, {{"profile", "Anna"}}), BackendErrorCode::ServiceError, ""},
        {Json(200, {{"statistics", {{{"name", "Experience"}, {"value", 5000000000}}}}}),
         BackendErrorCode::ServiceError, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.response.status) + " " + c.response.body);
        handler = [&](const HttpRequest&) { return c.response; };
        Answer<AccountInfo> read;
        client->GetAccountInfo("A1", read.Callback());
        const auto& result = read.Wait();
        ASSERT_FALSE(result.Ok());
        EXPECT_EQ(result.Error->Code, c.code);
        if (!c.message.empty()) {
            EXPECT_EQ(result.Error->Message, c.message);
        }
        EXPECT_FALSE(result.Error->Message.empty());
    }
    // A refused login opens no session.
    client->ClearSession();
    handler = [&](const HttpRequest&) { return Json(404, error); };
    Answer<LoginAnswer> login;
    client->LoginWithDevice({"DRAUGHTS", "dev-2", false}, login.Callback());
    EXPECT_EQ(login.Wait().Error->Code, BackendErrorCode::NotFound);
    EXPECT_FALSE(client->HasSession());
}

TEST_F(HttpBackendClientTest, NoLogLineHoldsTheTicketOrTheToken) {
    Platform::LogCapture log;
    LogIn();
    handler = [](const HttpRequest& request) {
        if (request.url.find("realtime-token") != std::string::npos)
            return Json(200, {{"token", "RT-secret"}});
        return Json(401, {{"error", {{"code", "unauthorized"}, {"message", "Bad ticket"}}}});
    };
    Answer<RealtimeTokenAnswer> token;
    client->GetRealtimeToken("rt", token.Callback());
    EXPECT_EQ(token.Wait().Value.Token, "RT-secret");
    Answer<AccountInfo> read;
    client->GetAccountInfo("A1", read.Callback());
    EXPECT_EQ(read.Wait().Error->Code, BackendErrorCode::NotLoggedIn);
    ASSERT_TRUE(log.Contains("Bad ticket"));  // the failure was logged
    for (const std::string& line : log.Lines()) {
        EXPECT_EQ(line.find("T-secret"), std::string::npos) << line;
        EXPECT_EQ(line.find("RT-secret"), std::string::npos) << line;
    }
}

TEST(HttpBackendClientAddress, BaseUrlFromHostAndPort) {
    EXPECT_EQ(HttpBackendClient::BaseUrlFor("127.0.0.1:7350"), "http://127.0.0.1:7350");
    EXPECT_EQ(HttpBackendClient::BaseUrlFor("[::1]:80"), "http://[::1]:80");
    EXPECT_EQ(HttpBackendClient::BaseUrlFor("localhost:1"), "http://localhost:1");
    EXPECT_EQ(HttpBackendClient::BaseUrlFor("localhost"), "");
    EXPECT_EQ(HttpBackendClient::BaseUrlFor("host:0"), "");
    EXPECT_EQ(HttpBackendClient::BaseUrlFor(""), "");
}

// Over real curl: a closed port fails at once; a server that takes the connection and never
// answers fails when the total time limit runs out, not later.
TEST(HttpBackendClientNetwork, AGoneOrSilentServerFailsWithinTheTimeLimits) {
    Platform::SetLogToStderr(false);
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor silent(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    const auto silentPort = silent.local_endpoint().port();
    std::uint16_t closedPort = 0;
    {
        boost::asio::ip::tcp::acceptor closed(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
        closedPort = closed.local_endpoint().port();
    }
    for (auto [port, what] : {std::pair{closedPort, "closed port"}, {silentPort, "silent"}}) {
        SCOPED_TRACE(what);
        HttpBackendClient client({"http://127.0.0.1:" + std::to_string(port), 300ms, 400ms});
        Answer<LoginAnswer> login;
        const auto start = std::chrono::steady_clock::now();
        client.LoginWithDevice({"DRAUGHTS", "dev", true}, login.Callback());
        const auto& result = login.Wait(5s);
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_FALSE(result.Ok());
        EXPECT_EQ(result.Error->Code, BackendErrorCode::ServiceError);
        EXPECT_NE(result.Error->Message.find("cannot be reached"), std::string::npos)
            << result.Error->Message;
        EXPECT_LT(took, 2s);
    }
    Platform::SetLogToStderr(true);
}

}  // namespace
