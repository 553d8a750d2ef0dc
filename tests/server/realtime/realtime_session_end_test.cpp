// When a realtime session ends and when it waits for a resumption: goodbyes that the client
// cuts short, sessions the service ends, a second connect of the same account, and a reader
// cut off for a full send queue. The resume window is the default 20 s here, so "at once"
// can be told apart from "when the window ran out".
#include "realtime_fixture.h"

namespace {

using namespace RealtimeTests;
using namespace std::chrono_literals;

class RealtimeSessionEndTest : public ::testing::Test {
protected:
    TempFolder folder;
    ServerProcess server{folder.Path(), {"--realtime-rate", "100000"}};
    int devices = 0;

    Account NewAccount() { return LogIn(server.Port(), "device-" + std::to_string(++devices)); }

    // a creates a two-seat room (in a group of its own, so that rooms left waiting by earlier
    // cases stay apart), b (as `account`) joins it; b's resume token comes back.
    std::string Seat(RawClient& a, RawClient& b, const Account& account) {
        a.Enter(NewAccount());
        const std::string token = b.Enter(account);
        const std::string group = std::to_string(devices);
        a.Send(TwoSeatRoom(group, "russian"));
        EXPECT_TRUE(a.Expect("joinedRoom"));
        b.Send(JoinRandom(group, "russian"));
        EXPECT_TRUE(b.Expect("joinedRoom"));
        EXPECT_TRUE(a.Expect("playerEntered"));
        return token;
    }
    json ResumeMessage(const Account& account, const std::string& token, std::uint64_t seen) {
        return {{"op", "resume"}, {"gameVersion", "1.0"}, {"userId", account.Id}, {"token", account.Token},
                {"resumeToken", token}, {"lastSequence", seen}};
    }
    std::optional<json> TryResume(const Account& account, const std::string& token, std::uint64_t seen) {
        RawClient again(server.Port());
        again.Send(ResumeMessage(account, token, seen));
        auto answer = again.Next(3000ms);
        return answer;
    }
};

TEST_F(RealtimeSessionEndTest, AClientThatSendsACloseFrameAndDropsTheSocketHasLeftAtOnce) {
    RawClient a(server.Port()), b(server.Port());
    Seat(a, b, NewAccount());
    b.SendRaw(RawClient::ClientFrame(8, std::string("\x03\xe8", 2)), true);
    auto left = a.Expect("playerLeft", 2000ms);
    ASSERT_TRUE(left);
    EXPECT_EQ((*left)["actorNumber"], 2);
}

// The client keeps its socket open and never answers the service's close: the session is
// over all the same, its seat free and its resume token dead.
TEST_F(RealtimeSessionEndTest, ASessionTheServiceEndsFreesItsSeatAtOnceAndCannotBeResumed) {
    struct Case {
        const char* what;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"too many bad messages", {"junk 1", "junk 2", "junk 3", "junk 4", "junk 5"}},
        {"a disconnect", {R"({"op": "disconnect"})"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawClient a(server.Port()), b(server.Port());
        const Account account = NewAccount();
        const std::string token = Seat(a, b, account);
        const std::uint64_t seen = b.LastSequence();
        b.PauseReading();
        for (const std::string& message : c.messages) b.SendText(message);
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(a.Expect("playerLeft", 3000ms));
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
        auto answer = TryResume(account, token, seen);
        ASSERT_TRUE(answer);
        EXPECT_EQ((*answer)["type"], "refused");
        EXPECT_EQ((*answer)["cause"], "ResumeFailed");
    }
}

TEST_F(RealtimeSessionEndTest, ABrokenFrameClosesWithItsCodeAndEndsTheSession) {
    struct Case {
        const char* what;
        std::string frame;
        int code;
    };
    const std::vector<Case> cases = {
        {"invalid UTF-8 in a text frame", RawClient::ClientFrame(1, "\xC0\xAF"), 1007},
        {"a reserved bit set", RawClient::ClientFrame(0x41, "{}"), 1002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawClient a(server.Port()), b(server.Port());
        const Account account = NewAccount();
        const std::string token = Seat(a, b, account);
        const std::uint64_t seen = b.LastSequence();
        b.SendRaw(c.frame);
        ASSERT_TRUE(b.WaitClosed());
        EXPECT_EQ(b.CloseCode(), c.code);
        ASSERT_TRUE(a.Expect("playerLeft", 3000ms));
        auto answer = TryResume(account, token, seen);
        ASSERT_TRUE(answer);
        EXPECT_EQ((*answer)["cause"], "ResumeFailed");
    }
}

TEST_F(RealtimeSessionEndTest, ASecondConnectOfTheAccountReplacesTheFirstAndTakesItsSeat) {
    RawClient a(server.Port());
    const Account bob = NewAccount();
    auto first = std::make_unique<RawClient>(server.Port());
    const std::string firstToken = Seat(a, *first, bob);

    // Reopened twice: each connect ends the one before, and bob never holds two seats.
    std::unique_ptr<RawClient> latest;
    for (int i = 0; i < 2; ++i) {
        auto next = std::make_unique<RawClient>(server.Port());
        next->Connect(bob);
        ASSERT_TRUE(next->Expect("welcome"));
        auto joined = next->Expect("joinedRoom");
        ASSERT_TRUE(joined);
        EXPECT_EQ((*joined)["actorNumber"], 2);
        EXPECT_EQ((*joined)["room"]["players"].size(), 2u);
        RawClient& previous = latest ? *latest : *first;
        auto refused = previous.Expect("refused");
        ASSERT_TRUE(refused);
        EXPECT_EQ((*refused)["cause"], "SessionReplaced");
        EXPECT_TRUE(previous.WaitClosed());
        EXPECT_EQ(previous.CloseCode(), 1008);
        latest = std::move(next);
    }
    for (const json& message : a.Drain(300ms)) EXPECT_NE(message["type"], "playerLeft");
    a.Send({{"op", "raiseEvent"}, {"code", 20}, {"content", "to bob"}});
    auto event = latest->Expect("event");
    ASSERT_TRUE(event);
    EXPECT_EQ((*event)["content"], "to bob");
    latest->Send({{"op", "raiseEvent"}, {"code", 21}});
    auto back = a.Expect("event");
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)["sender"], 2);
    // The replaced session's resume token no longer works.
    auto answer = TryResume(bob, firstToken, 0);
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["cause"], "ResumeFailed");
}

// A reader on a slow link falls 512 KiB behind and is cut off: it keeps its seat like any
// drop and gets every notice it missed when it resumes.
TEST_F(RealtimeSessionEndTest, AReaderCutOffForAFullQueueResumesAndGetsEveryMissedNotice) {
    RawClient a(server.Port());
    const Account slow = NewAccount();
    auto reader = std::make_unique<RawClient>(server.Port(), 4096);
    const std::string token = Seat(a, *reader, slow);
    reader->PauseReading();
    a.Send({{"op", "raiseEvent"}, {"code", 20}, {"content", "first"}});
    std::this_thread::sleep_for(200ms);  // the pending read takes it; nothing more is read
    const std::uint64_t seen = reader->LastSequence();

    // About 2.4 MB: past the queue limit and the socket buffers, so the service cuts it off.
    const int count = 300;
    const std::string bulk(8000, 'm');
    for (int i = 0; i < count; ++i)
        a.Send({{"op", "raiseEvent"}, {"code", 20}, {"content", std::to_string(i) + bulk}});
    a.Send({{"op", "findFriends"}, {"userIds", {slow.Id}}});
    ASSERT_TRUE(a.Expect("friendList", 5000ms));
    std::this_thread::sleep_for(500ms);

    auto resumed = std::make_unique<RawClient>(server.Port());
    resumed->Send(ResumeMessage(slow, token, seen));
    auto answer = resumed->Next(5000ms);
    ASSERT_TRUE(answer && (*answer)["type"] == "resumed") << (answer ? answer->dump() : "nothing");
    for (int i = 0; i < count; ++i) {
        auto event = resumed->Expect("event", 5000ms);
        ASSERT_TRUE(event) << i;
        EXPECT_EQ((*event)["seq"], seen + 1 + static_cast<std::uint64_t>(i));
        EXPECT_EQ((*event)["content"].get<std::string>().substr(0, std::to_string(i).size()), std::to_string(i));
    }
    for (const json& message : a.Drain(200ms)) EXPECT_NE(message["type"], "playerLeft");
}

}  // namespace
