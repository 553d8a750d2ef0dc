// The in-process hub and the real draughts-server referee alike: the same scripted match,
// honest moves with cheats among them, played through the game's own realtime client on each
// (the hub's client, the WebSocket client), gives both players the same notices in the same
// order on both.
#include "../../server/realtime/realtime_fixture.h"

#include <random>

#include "match_rules/match.h"
#include "match_rules/referee/match_wire.h"
#include "platform/realtime/in_process_hub.h"
#include "platform/realtime/websocket_realtime_client.h"
#include "platform/services/main_thread_queue.h"
#include "rules/rules.h"

namespace {

using namespace RealtimeTests;
using namespace Platform;
using namespace std::chrono_literals;

struct Step {
    int Player;  // 0: the room's master (Black), 1: the other
    std::uint8_t Code;
    RealtimeEventContent Content;
};

// A whole match of American: early on the wrong player moves, a move is bent out of shape and
// the player not to move says its time ran out, three cheats for each (one more would lose
// the match); the honest moves leave the other side the fewest replies, so it ends in a few
// dozen moves.
std::vector<Step> Script() {
    std::vector<Step> steps = {{0, 103, MatchReferee::EncodeColourDraw({1, 0})}, {0, 11, std::monostate{}}};
    MatchRules::Match match(*Rules::Default().Find("american"), {}, MatchRules::Clock::now());
    std::mt19937 random(5);
    for (int ply = 0; match.Running(); ++ply) {
        const int mover = match.SideToMove() == UnitType::Black ? 0 : 1;
        const auto legal = match.LegalMoves();
        std::size_t best = 0, fewest = SIZE_MAX;
        for (std::size_t i = 0; i < legal.size(); ++i) {
            MatchRules::Match trial = match;
            trial.Play(trial.SideToMove(), legal[i], MatchRules::Clock::now());
            const std::size_t replies = trial.Running() ? trial.LegalMoves().size() : 0;
            if (replies < fewest || (replies == fewest && random() % 2)) best = i, fewest = replies;
        }
        const bool cheat = ply < 10;
        if (cheat && ply % 5 == 1) steps.push_back({1 - mover, 20, MatchReferee::EncodeMove(legal[best])});
        if (cheat && ply % 5 == 2) {
            MatchRules::WireMove bent = legal[best];
            bent.Steps.back().End.x ^= 1;
            steps.push_back({mover, 20, MatchReferee::EncodeMove(bent)});
        }
        if (cheat && ply % 5 == 3) steps.push_back({1 - mover, 23, std::monostate{}});
        steps.push_back({mover, 20, MatchReferee::EncodeMove(legal[best])});
        match.Play(match.SideToMove(), legal[best], MatchRules::Clock::now());
    }
    return steps;
}

// What one player's client reports, in order, without what differs between runs by nature
// (match ids, account ids).
class Transcript {
public:
    explicit Transcript(IRealtimeClient& client) {
        client.EventReceived.Add([this](std::uint8_t code, const RealtimeEventContent& content, int sender) {
            const auto* text = std::get_if<std::string>(&content);
            Lines.push_back("event " + std::to_string(code) + " from " + std::to_string(sender) + " " +
                            (text ? *text : std::string()));
        });
        client.EventRefused.Add([this](const RealtimeEventRefusal& refused) {
            Lines.push_back("refused " + std::to_string(refused.Code) + " " + refused.Reason);
        });
        client.MatchStarted.Add([this](const RealtimeMatchStart& started) {
            Lines.push_back("started black " + std::to_string(started.BlackActor) + " white " +
                            std::to_string(started.WhiteActor));
        });
        client.MatchEnded.Add([this](const RealtimeMatchResult& result) {
            Lines.push_back("result " + result.Reason + " winner " + std::to_string(result.Winner));
        });
    }
    std::vector<std::string> Lines;
};

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds within = 10000ms) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < end) {
        while (MainThread().Drain() > 0) {
        }
        if (done()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return done();
}

RealtimeRoomOptions BenchRoom() {
    RealtimeRoomOptions options;
    options.MaxPlayers = 2;
    options.CustomProperties = {{"GameRoomGroupId", "bench"}, {"BoardSize", "american"}};
    return options;
}

// Plays the script through two connected clients; every step is answered (relayed or
// refused) before the next goes, and the match must end with a result on both.
std::vector<std::vector<std::string>> Play(IRealtimeClient& master, IRealtimeClient& other) {
    Transcript a(master), b(other);
    master.CreateRoom("", BenchRoom());
    EXPECT_TRUE(PumpUntil([&] { return master.InRoom(); }));
    other.JoinRoom(master.CurrentRoom()->Name);
    EXPECT_TRUE(PumpUntil([&] { return other.InRoom() && master.CurrentRoom()->PlayerCount() == 2; }));
    IRealtimeClient* players[2] = {&master, &other};
    for (const Step& step : Script()) {
        const std::size_t before = a.Lines.size() + b.Lines.size();
        players[step.Player]->RaiseEvent(step.Code, step.Content);
        EXPECT_TRUE(PumpUntil([&] { return a.Lines.size() + b.Lines.size() > before; }));
    }
    auto ended = [](const Transcript& t) { return !t.Lines.empty() && t.Lines.back().rfind("result", 0) == 0; };
    EXPECT_TRUE(PumpUntil([&] { return ended(a) && ended(b); }));
    return {a.Lines, b.Lines};
}

TEST(RefereedAgreement, TheHubAndTheServerGiveTheSameNoticesForTheSameScriptedMatch) {
    InProcessRealtimeHub::Settings settings;
    settings.Matches.Variants.push_back(*Rules::Default().Find("american"));
    settings.Matches.Stakes = {{"bench", 100}};
    auto hub = InProcessRealtimeHub::Make(settings);
    auto connect = [&](const std::string& user) {
        auto client = hub->NewClient();
        client->SetAuthValues({RealtimeAuthType::Custom, {{"username", user}, {"token", "t"}}, user});
        client->Connect("1.0");
        return client;
    };
    auto hubMaster = connect("anna"), hubOther = connect("bob");
    ASSERT_TRUE(PumpUntil([&] { return hubMaster->InLobby() && hubOther->InLobby(); }));
    const auto onHub = Play(*hubMaster, *hubOther);

    TempFolder folder;
    ServerProcess server(folder.Path(), {"--realtime-rate", "100000"});
    auto connectToServer = [&](const std::string& device) {
        Account account = LogIn(server.Port(), device);
        WebSocketRealtimeSettings socket;
        socket.Host = "127.0.0.1";
        socket.Port = server.Port();
        auto client = std::make_shared<WebSocketRealtimeClient>(socket);
        client->SetAuthValues({RealtimeAuthType::Custom, {{"username", account.Id}, {"token", account.Token}}, account.Id});
        client->Connect("1.0");
        return client;
    };
    auto serverMaster = connectToServer("agreement-1"), serverOther = connectToServer("agreement-2");
    ASSERT_TRUE(PumpUntil([&] { return serverMaster->InLobby() && serverOther->InLobby(); }));
    const auto onServer = Play(*serverMaster, *serverOther);

    EXPECT_EQ(onHub, onServer);
    // The script's cheats were refused, and the match ran to its end.
    const auto& masterLines = onHub[0];
    EXPECT_NE(std::find(masterLines.begin(), masterLines.end(), "refused 20 illegalMove"), masterLines.end());
    EXPECT_NE(std::find(onHub[1].begin(), onHub[1].end(), "refused 20 notYourTurn"), onHub[1].end());
    EXPECT_NE(std::find(onHub[1].begin(), onHub[1].end(), "refused 23 notYourTurn"), onHub[1].end());
    EXPECT_EQ(masterLines.back().rfind("result noMovesLeft", 0), 0u) << masterLines.back();
    serverMaster->Disconnect();
    serverOther->Disconnect();
    PumpUntil([&] { return !serverMaster->IsConnected() && !serverOther->IsConnected(); }, 2000ms);
}

}  // namespace
