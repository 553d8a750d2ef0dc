// The order of notices when a refereed room's requests take a detour through the room's own
// referee while the others do not: several rooms at once on a server with four threads,
// each host sending a burst of events (through the referee) and property changes (straight
// to the room rules) without waiting. The guest must see them exactly in the order sent, and
// every client's numbered notices must arrive without a gap or a step back. And the count of
// a client's requests that a resumption reports takes in those only counted (refused as
// malformed) while the others wait at the referee.
#include "realtime_fixture.h"

namespace {

using namespace RealtimeTests;

constexpr int ROOMS = 6;
constexpr int BURST = 40;  // requests each host sends, alternating the two kinds

struct Pair {
    explicit Pair(unsigned short port) : host(port), guest(port) {}
    RawClient host, guest;
};

// The numbers of the host's requests as the guest saw them, from events and property changes.
std::vector<int> Received(const std::vector<json>& messages) {
    std::vector<int> seen;
    for (const json& message : messages) {
        if (message["type"] == "event" && message["code"] == 50)
            seen.push_back(std::stoi(message["content"].get<std::string>()));
        if (message["type"] == "propertiesChanged" && message["properties"].contains("n"))
            seen.push_back(std::stoi(message["properties"]["n"].get<std::string>()));
    }
    return seen;
}

// True when the numbered notices count up by one from `last` (left at the last one).
bool Gapless(const std::vector<json>& messages, std::uint64_t& last) {
    for (const json& message : messages) {
        if (!message.contains("seq")) continue;
        const auto seq = message["seq"].get<std::uint64_t>();
        if (seq != last + 1) return false;
        last = seq;
    }
    return true;
}

TEST(RealtimeNoticeOrder,
     RequestsThroughTheRefereeAndStraightToTheRoomArriveInTheOrderSentInEveryRoom) {
    TempFolder folder;
    ServerProcess server{folder.Path(),
                         {"--memory-coins", "1000", "--threads", "4", "--realtime-rate", "100000"}};
    std::vector<std::unique_ptr<Pair>> pairs;
    std::vector<std::uint64_t> hostSeq(ROOMS), guestSeq(ROOMS);
    for (int room = 0; room < ROOMS; ++room) {
        auto pair = std::make_unique<Pair>(server.Port());
        pair->host.Enter(LogIn(server.Port(), "order-host-" + std::to_string(room)));
        pair->guest.Enter(LogIn(server.Port(), "order-guest-" + std::to_string(room)));
        // A room of its own per pair (a named one, so that joinRandom cannot mix them up).
        json create = TwoSeatRoom("bench", "american");
        create["name"] = "order-" + std::to_string(room);
        pair->host.Send(create);
        ASSERT_TRUE(pair->host.Expect("joinedRoom"));
        pair->guest.Send({{"op", "joinRoom"}, {"name", "order-" + std::to_string(room)}});
        ASSERT_TRUE(pair->guest.Expect("joinedRoom"));
        ASSERT_TRUE(pair->host.Expect("playerEntered"));
        hostSeq[room] = pair->host.LastSequence();
        guestSeq[room] = pair->guest.LastSequence();
        pairs.push_back(std::move(pair));
    }
    // Every host's burst goes out before any answer is read.
    for (int i = 0; i < BURST; ++i)
        for (auto& pair : pairs) {
            if (i % 2 == 0)
                pair->host.Send(
                    {{"op", "raiseEvent"}, {"code", 50}, {"content", std::to_string(i)}});
            else
                pair->host.Send(
                    {{"op", "setProperties"}, {"properties", {{"n", std::to_string(i)}}}});
        }
    std::vector<int> expected(BURST);
    for (int i = 0; i < BURST; ++i) expected[i] = i;
    for (int room = 0; room < ROOMS; ++room) {
        SCOPED_TRACE("room " + std::to_string(room));
        std::vector<json> guestGot, hostGot;
        for (int tries = 0; tries < 50 && static_cast<int>(Received(guestGot).size()) < BURST;
             ++tries) {
            auto more = pairs[room]->guest.Drain(std::chrono::milliseconds(100));
            guestGot.insert(guestGot.end(), more.begin(), more.end());
        }
        hostGot = pairs[room]->host.Drain(std::chrono::milliseconds(0));
        EXPECT_EQ(Received(guestGot), expected);
        EXPECT_TRUE(Gapless(guestGot, guestSeq[room]));
        EXPECT_TRUE(Gapless(hostGot, hostSeq[room]));
    }
}

TEST(RealtimeNoticeOrder, MessagesOnlyCountedBetweenRequestsAtTheRefereeAreCountedForAResumption) {
    TempFolder folder;
    ServerProcess server{folder.Path(),
                         {"--memory-coins", "1000", "--threads", "4", "--realtime-rate", "100000"}};
    RawClient host(server.Port());
    auto guest = std::make_unique<RawClient>(server.Port());
    const Account guestAccount = LogIn(server.Port(), "count-guest");
    host.Enter(LogIn(server.Port(), "count-host"));
    const std::string token = guest->Enter(guestAccount);
    json create = TwoSeatRoom("bench", "american");
    create["name"] = "count-room";
    host.Send(create);
    ASSERT_TRUE(host.Expect("joinedRoom"));
    guest->Send({{"op", "joinRoom"}, {"name", "count-room"}});
    ASSERT_TRUE(guest->Expect("joinedRoom"));
    // 30 events through the referee, a malformed message after every tenth (3 in all, under
    // the strikes that end a session), sent without waiting.
    int sent = 1;  // the join
    for (int i = 0; i < 30; ++i) {
        guest->Send({{"op", "raiseEvent"}, {"code", 50}, {"content", std::to_string(i)}});
        ++sent;
        if (i % 10 == 9) {
            guest->SendText("not a request");
            ++sent;
        }
    }
    std::vector<json> got;
    for (int tries = 0; tries < 50 && static_cast<int>(Received(got).size()) < 30; ++tries) {
        auto more = host.Drain(std::chrono::milliseconds(100));
        got.insert(got.end(), more.begin(), more.end());
    }
    ASSERT_EQ(Received(got).size(), 30u);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(guest->Expect("error")) << i;
    const std::uint64_t seen = guest->LastSequence();
    guest->Break();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    guest = std::make_unique<RawClient>(server.Port());
    guest->Send({{"op", "resume"}, {"gameVersion", "1.0"}, {"userId", guestAccount.Id},
                 {"resumeToken", token}, {"lastSequence", seen}});
    auto resumed = guest->Expect("resumed");
    ASSERT_TRUE(resumed);
    EXPECT_EQ((*resumed)["requestsReceived"], sent);
}

}  // namespace
