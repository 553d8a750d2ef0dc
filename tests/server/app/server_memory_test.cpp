// The server's memory after a burst of parallel requests: the database threads must not each
// keep a heap of their own (glibc's arenas), so the resident size stays near where it began.
#include <fstream>
#include <thread>

#include "server_fixture.h"

namespace {

using namespace ServerTests;

long ResidentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// One keep-alive connection: device logins, user-data writes and leaderboard reads.
void Client(unsigned short port, int index, int requests, int& failures) {
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.expires_after(std::chrono::seconds(60));
    stream.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    beast::flat_buffer buffer;
    std::string ticket;
    for (int i = 0; i < requests; ++i) {
        const bool login = ticket.empty() || i % 4 == 0;
        const bool read = !login && i % 4 == 3;
        http::request<http::string_body> request{
            login ? http::verb::post : read ? http::verb::get : http::verb::put,
            login  ? "/v1/login/device"
            : read ? "/v1/leaderboards/Experience?max=100&profile=display_name,avatar_url,statistics"
                   : "/v1/user-data",
            11};
        request.set(http::field::host, "127.0.0.1");
        if (login) {
            request.body() = json{{"device_id", "memory-" + std::to_string(index) + "-" + std::to_string(i)}}.dump();
        } else {
            request.set(http::field::authorization, "Bearer " + ticket);
            if (!read)
                request.body() = json{{"data", {{"Theme", std::to_string(i)}, {"Note", std::string(200, 'n')}}}}.dump();
        }
        request.prepare_payload();
        http::write(stream, request);
        http::response<http::string_body> response;
        http::read(stream, buffer, response);
        if (response.result_int() != 200) {
            ++failures;
            continue;
        }
        if (login) ticket = json::parse(response.body())["session_ticket"].get<std::string>();
    }
}

TEST(ServerMemory, ABurstOfParallelRequestsLeavesTheResidentSizeNearWhereItBegan) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps memory its own way";
#endif
    TempFolder data;
    ServerProcess server(data.Path(), {"--new-accounts-per-minute", "0", "--logins-per-minute", "0", "--threads", "4"});
    ASSERT_EQ(Send(server.Port(), http::verb::get, "/v1/health").Status, 200u);
    const long before = ResidentKilobytes(server.Pid());
    ASSERT_GT(before, 0);

    constexpr int CLIENTS = 64;
    std::vector<int> failures(CLIENTS, 0);
    std::vector<std::thread> clients;
    for (int c = 0; c < CLIENTS; ++c)
        clients.emplace_back([&, c] { Client(server.Port(), c, 300, failures[c]); });
    for (auto& client : clients) client.join();
    for (int c = 0; c < CLIENTS; ++c) EXPECT_EQ(failures[c], 0) << c;

    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long after = ResidentKilobytes(server.Pid());
    // With an arena per busy thread the growth is about 21 MB here; with eight, about 10 MB.
    EXPECT_LT(after - before, 16 * 1024) << before << " kB before, " << after << " kB after";
}

}  // namespace
