/*
 * Tests the Redis address parser, the request connection, the pipe and the subscriber, mostly
 * against a server that a test can stop and start again. The address tests and the one with a
 * nonexistent socket need no server, so they stay outside the fixture and run even where the
 * fixture skips. Pipe and subscriber results come back through callbacks, which write to locked or
 * atomic variables while the test thread waits with Eventually or a condition variable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "server/redis/redis_address.h"
#include "server/redis/redis_connection.h"
#include "server/redis/redis_pipe.h"
#include "server/redis/redis_subscriber.h"
#include "support/redis/redis_server.h"

using namespace std::chrono_literals;

namespace {

// Relies on the server's URI being one that Parse accepts, since the result is dereferenced
// without a check.
Redis::RedisAddress AddressOf(const TestSupport::RedisServer& server) {
    return *Redis::RedisAddress::Parse(server.Uri(), nullptr);
}

// GoogleTest builds a new fixture object for each test, so no test shares a server object with
// another.
class RedisClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the bodies may take a server
        // for granted.
        if (!_server.Available()) GTEST_SKIP() << _server.Reason();
    }
    TestSupport::RedisServer _server;
};

// Waits for `done()` up to `limit`.
template <typename F>
bool Eventually(F done, std::chrono::milliseconds limit = 5000ms) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so it runs at least once. It may run many
    // times, so whatever it sends or publishes is repeated until it returns true.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

}  // namespace

// A field the URI leaves out gets a default: port 6379 and database 0. The Unix forms keep port
// 6379 too, with an empty host, and name their database in the query instead of the path.
TEST(RedisAddressTest, ReadsTheTcpAndUnixForms) {
    struct Case {
        const char* uri;
        const char* host;
        int port;
        const char* socket;
        const char* password;
        int database;
    } cases[] = {
        {"redis://127.0.0.1", "127.0.0.1", 6379, "", "", 0},
        {"redis://cache.internal:6380/3", "cache.internal", 6380, "", "", 3},
        {"redis://:s3cret@10.0.0.5:7000/", "10.0.0.5", 7000, "", "s3cret", 0},
        {"unix:///run/redis/redis.sock", "", 6379, "/run/redis/redis.sock", "", 0},
        {"redis+unix:///tmp/r.sock?db=2", "", 6379, "/tmp/r.sock", "", 2},
    };
    for (const auto& c : cases) {
        std::string error;
        auto address = Redis::RedisAddress::Parse(c.uri, &error);
        ASSERT_TRUE(address) << c.uri << ": " << error;
        EXPECT_EQ(address->host, c.host) << c.uri;
        EXPECT_EQ(address->port, c.port) << c.uri;
        EXPECT_EQ(address->socketPath, c.socket) << c.uri;
        EXPECT_EQ(address->password, c.password) << c.uri;
        EXPECT_EQ(address->database, c.database) << c.uri;
    }
}

TEST(RedisAddressTest, RefusesWhatIsNotAnAddressAndNeverShowsThePassword) {
    // Includes ports on both sides of the range 1 to 65535, a database number of 16, a relative
    // socket path, and a password without the colon that has to come before it.
    for (const char* uri : {"", "127.0.0.1:6379", "http://host", "redis://", "redis://host:0",
                            "redis://host:70000", "redis://host:x", "redis://host/16",
                            "unix://relative.sock", "unix:///a.sock?db=x", "redis://pw@host"}) {
        std::string error;
        EXPECT_FALSE(Redis::RedisAddress::Parse(uri, &error)) << uri;
        EXPECT_FALSE(error.empty()) << uri;
    }
    auto address = Redis::RedisAddress::Parse("redis://:hunter2@host:7000/1", nullptr);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->Describe().find("hunter2"), std::string::npos);
    EXPECT_NE(address->Describe().find("host:7000"), std::string::npos);
}

TEST_F(RedisClientTest, CommandsCarryBinaryValuesAndEveryReplyKind) {
    Redis::RedisConnection redis(AddressOf(_server));
    // The explicit length of 6 keeps the bytes after the zero, where a plain literal would end at
    // "a". The CR LF inside checks that values are not split at the protocol's own line ending.
    std::string binary("a\0b\r\nc", 6);
    EXPECT_EQ(redis.Command({"SET", "k", binary}).text, "OK");
    EXPECT_EQ(redis.Command({"GET", "k"}).text, binary);
    EXPECT_TRUE(redis.Command({"GET", "missing"}).IsNil());
    // INCRBY counts a missing key as 0, hence 41. The pipeline below raises the same key to 42.
    EXPECT_EQ(redis.Command({"INCRBY", "n", "41"}).integer, 41);
    redis.Command({"RPUSH", "l", "x", "y"});
    auto list = redis.Command({"LRANGE", "l", "0", "-1"});
    ASSERT_EQ(list.kind, Redis::RedisReply::Kind::Array);
    ASSERT_EQ(list.elements.size(), 2u);
    EXPECT_EQ(list.elements[1].text, "y");
    // INCR on a list is refused by Redis itself. The single call throws, but the connection stays
    // usable.
    EXPECT_THROW(redis.Command({"INCR", "l"}), Redis::RedisCommandError);
    EXPECT_TRUE(redis.Healthy());

    // In a pipeline the same refusal comes back as an element in its place instead of an
    // exception, and the GET after it still runs.
    auto replies = redis.Pipeline({{"INCR", "n"}, {"INCR", "l"}, {"GET", "n"}});
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0].integer, 42);
    EXPECT_TRUE(replies[1].IsError());
    EXPECT_EQ(replies[2].text, "42");
}

TEST_F(RedisClientTest, ACallWhileRedisIsDownFailsClearlyAndTheNextOneAfterItReconnects) {
    Redis::RedisConnection redis(AddressOf(_server), 300ms);
    // Makes the connection before the stop, so the next call meets one that has been lost.
    redis.Command({"SET", "k", "v"});
    _server.Stop();
    try {
        redis.Command({"GET", "k"});
        FAIL() << "a call with Redis down succeeded";
    } catch (const Redis::RedisUnavailable& error) {
        EXPECT_NE(std::string(error.what()).find(_server.SocketPath()), std::string::npos)
            << error.what();
    }
    EXPECT_FALSE(redis.Healthy());
    ASSERT_TRUE(_server.Start());
    // Nothing persisted: the key is gone, but the very first call after the restart works.
    EXPECT_TRUE(redis.Command({"GET", "k"}).IsNil());
    EXPECT_TRUE(redis.Healthy());
}

TEST_F(RedisClientTest, AnIdleConnectionRedisClosedIsMadeAgainBeforeTheCall) {
    Redis::RedisConnection redis(AddressOf(_server));
    redis.Command({"SET", "k", "v"});
    Redis::RedisConnection other(AddressOf(_server));
    // CLIENT KILL spares the connection that issues it, so the count of 1 is the connection held
    // by `redis`.
    EXPECT_EQ(other.Command({"CLIENT", "KILL", "TYPE", "normal"}).integer, 1);
    ASSERT_TRUE(Eventually([&] {  // Redis has closed it once only `other` is listed
        auto list = other.Command({"CLIENT", "LIST"}).text;
        // CLIENT LIST ends each client's line with a newline, so counting newlines counts
        // connections.
        return std::count(list.begin(), list.end(), '\n') == 1;
    }));
    EXPECT_EQ(redis.Command({"GET", "k"}).text, "v");
}

TEST(RedisConnectionTest, ANodeWithoutRedisFailsEachCallNamingTheAddress) {
    auto address = Redis::RedisAddress::Parse("unix:///nonexistent/redis.sock", nullptr);
    Redis::RedisConnection redis(*address, 200ms);
    // The second round checks that a failed attempt leaves the object able to report the same
    // clear error again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            redis.Command({"PING"});
            FAIL() << "PING without a server succeeded";
        } catch (const Redis::RedisUnavailable& error) {
            EXPECT_NE(std::string(error.what()).find("/nonexistent/redis.sock"), std::string::npos);
        }
    }
}

TEST_F(RedisClientTest, ThePipeRunsCommandsInOrderAndRefusesThemWhileRedisIsDown) {
    Redis::RedisConnection redis(AddressOf(_server));
    std::mutex mutex;
    std::vector<std::int64_t> seen;
    {
        // The inner scope ends the pipe before `seen` is read without the lock. The mutex and the
        // vector are declared outside it, so they outlive the callbacks.
        Redis::RedisPipe pipe(AddressOf(_server));
        for (int i = 0; i < 2000; ++i)
            ASSERT_TRUE(pipe.Send({"INCR", "counter"}, [&](const Redis::RedisReply* reply) {
                std::lock_guard lock(mutex);
                // A null reply means the command was lost. It is stored as -1, which would break
                // the sequence 1, 2, ... 2000 checked below.
                seen.push_back(reply ? reply->integer : -1);
            }));
    }  // the destructor sends what is queued
    ASSERT_EQ(seen.size(), 2000u);
    for (std::size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], static_cast<int>(i) + 1);
    EXPECT_EQ(redis.Command({"GET", "counter"}).text, "2000");

    Redis::RedisPipe pipe(AddressOf(_server), 300ms);
    std::atomic<bool> ponged{false};
    ASSERT_TRUE(pipe.Send({"PING"}, [&](const Redis::RedisReply* reply) { ponged = reply; }));
    // Waiting for the reply proves the pipe was connected before the server stops.
    ASSERT_TRUE(Eventually([&] { return ponged.load(); }));
    _server.Stop();
    std::atomic<int> lost{0};
    // The pipe still accepts this command because it has not yet noticed the stop. The loss shows
    // only in the callback, where a null reply adds 1 to `lost`.
    ASSERT_TRUE(pipe.Send({"SET", "after", "1"}, [&](const Redis::RedisReply* r) { lost += !r; }));
    ASSERT_TRUE(Eventually([&] { return lost.load() == 1; }));
    EXPECT_FALSE(pipe.Up());
    // Once the pipe knows it is down, Send returns false at once. The lost SET and this refused
    // one make up the count of at least 2.
    EXPECT_FALSE(pipe.Send({"SET", "refused", "1"}));
    EXPECT_GE(pipe.Failed(), 2u);

    ASSERT_TRUE(_server.Start());
    std::atomic<bool> answered{false};
    // Send is refused until the pipe has reconnected, so it is retried, and the loop ends with the
    // first command accepted.
    ASSERT_TRUE(Eventually([&] {
        return pipe.Send({"SET", "back", "1"}, [&](const Redis::RedisReply* r) { answered = r; });
    }));
    ASSERT_TRUE(Eventually([&] { return answered.load(); }));
    EXPECT_EQ(redis.Command({"GET", "back"}).text, "1");
}

TEST_F(RedisClientTest, ASubscriberGetsItsChannelsAgainAfterRedisRestarts) {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::pair<std::string, std::string>> messages;
    std::vector<bool> states;
    Redis::RedisSubscriber subscriber(
        AddressOf(_server),
        [&](const std::string& channel, std::string payload) {
            std::lock_guard lock(mutex);
            messages.emplace_back(channel, std::move(payload));
            arrived.notify_all();
        },
        [&](bool up) {
            std::lock_guard lock(mutex);
            states.push_back(up);
        });
    subscriber.Subscribe("node:a");
    subscriber.Subscribe("lobby");
    // Redis does not keep published messages for later subscribers, so publishing before this wait
    // could reach nobody.
    ASSERT_TRUE(subscriber.WaitSubscribed(5s));

    Redis::RedisConnection redis(AddressOf(_server));
    std::string binary("m\0ve", 4);
    // PUBLISH returns the number of subscribers reached: 1 for the subscribed channel, 0 for the
    // other.
    EXPECT_EQ(redis.Command({"PUBLISH", "node:a", binary}).integer, 1);
    EXPECT_EQ(redis.Command({"PUBLISH", "node:b", "not ours"}).integer, 0);
    subscriber.Unsubscribe("lobby");
    // The unsubscription may reach Redis later than the call returns, so this publishes until
    // nobody receives it. The last loop of the test requires that no such message was handed on.
    ASSERT_TRUE(Eventually([&] {
        return redis.Command({"PUBLISH", "lobby", "x"}).integer == 0;
    }));

    _server.Stop();
    // The drop must be seen first, or the next wait could pass on the old connection.
    ASSERT_TRUE(Eventually([&] { return !subscriber.Connected(); }));
    ASSERT_TRUE(_server.Start());
    ASSERT_TRUE(Eventually([&] { return subscriber.Connected(); }));
    ASSERT_TRUE(subscriber.WaitSubscribed(5s));
    ASSERT_TRUE(Eventually([&] {
        return redis.Command({"PUBLISH", "node:a", "after restart"}).integer == 1;
    }));

    // Held to the end of the test, because the subscriber's callbacks can still change both
    // vectors.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(arrived.wait_for(lock, 5s, [&] { return messages.size() >= 2; }));
    EXPECT_EQ(messages[0], std::make_pair(std::string("node:a"), binary));
    EXPECT_EQ(messages[1].second, "after restart");
    for (const auto& [channel, payload] : messages) EXPECT_NE(channel, "lobby");
    // A connection made while the killed server's socket was still closing may drop once
    // more: each change is heard once, and it ends connected.
    ASSERT_GE(states.size(), 3u);
    EXPECT_TRUE(states.front());
    EXPECT_FALSE(states[1]);
    EXPECT_TRUE(states.back());
    // No two neighbours may be equal: up, down, up, down, up passes, while up, up fails.
    EXPECT_EQ(std::adjacent_find(states.begin(), states.end()), states.end());
}
