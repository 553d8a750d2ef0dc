// The in-process hub and the real draughts-server referee alike: the same scripted matches
// (honest moves with cheats among them; a resignation after a declined draw offer; a draw
// agreed after an offer that a move declined), played through the game's own realtime client
// on each (the hub's client, the WebSocket client), give both players the same notices in the
// same order on both.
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

// The start and `plies` honest moves, then the steps given.
std::vector<Step> Opening(int plies, std::vector<Step> then) {
    std::vector<Step> steps = {{0, 103, MatchReferee::EncodeColourDraw({1, 0})}, {0, 11, std::monostate{}}};
    MatchRules::Match match(*Rules::Default().Find("american"), {}, MatchRules::Clock::now());
    for (int ply = 0; ply < plies; ++ply) {
        const auto move = match.LegalMoves().front();
        steps.push_back({match.SideToMove() == UnitType::Black ? 0 : 1, 20, MatchReferee::EncodeMove(move)});
        match.Play(match.SideToMove(), move, MatchRules::Clock::now());
    }
    steps.insert(steps.end(), then.begin(), then.end());
    return steps;
}

// A declined draw offer, a refused answer to it, then the other player resigns.
std::vector<Step> Resignation() {
    return Opening(4, {{0, 27, std::monostate{}}, {1, 29, std::monostate{}}, {1, 28, std::monostate{}},
                       {1, 26, std::monostate{}}});
}

// After two moves Black is to move: White offers, Black's move declines it, White offers
// again and Black accepts.
std::vector<Step> AgreedDraw() {
    std::vector<Step> steps = Opening(2, {{1, 27, std::monostate{}}});
    std::vector<Step> more = Opening(3, {{1, 27, std::monostate{}}, {0, 28, std::monostate{}}});
    steps.push_back(more[4]);  // Black's third move
    steps.insert(steps.end(), more.end() - 2, more.end());
    return steps;
}

// What one player's client reports, in order, without what differs between runs by nature
// (match ids, account ids).
class Transcript {
public:
    explicit Transcript(IRealtimeClient& client) : _client(client) {
        _tokens[0] = client.EventReceived.Add([this](std::uint8_t code, const RealtimeEventContent& content, int sender) {
            const auto* text = std::get_if<std::string>(&content);
            Lines.push_back("event " + std::to_string(code) + " from " + std::to_string(sender) + " " +
                            (text ? *text : std::string()));
        });
        _tokens[1] = client.EventRefused.Add([this](const RealtimeEventRefusal& refused) {
            Lines.push_back("refused " + std::to_string(refused.Code) + " " + refused.Reason);
        });
        _tokens[2] = client.MatchStarted.Add([this](const RealtimeMatchStart& started) {
            Lines.push_back("started black " + std::to_string(started.BlackActor) + " white " +
                            std::to_string(started.WhiteActor));
        });
        _tokens[3] = client.MatchEnded.Add([this](const RealtimeMatchResult& result) {
            Lines.push_back("result " + result.Reason + " winner " + std::to_string(result.Winner));
        });
    }
    // The same clients play the next script.
    ~Transcript() {
        _client.EventReceived.Remove(_tokens[0]);
        _client.EventRefused.Remove(_tokens[1]);
        _client.MatchStarted.Remove(_tokens[2]);
        _client.MatchEnded.Remove(_tokens[3]);
    }
    std::vector<std::string> Lines;

private:
    IRealtimeClient& _client;
    EventToken _tokens[4] = {};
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
std::vector<std::vector<std::string>> Play(IRealtimeClient& master, IRealtimeClient& other,
                                           const std::vector<Step>& script) {
    Transcript a(master), b(other);
    master.CreateRoom("", BenchRoom());
    EXPECT_TRUE(PumpUntil([&] { return master.InRoom(); }));
    other.JoinRoom(master.CurrentRoom()->Name);
    EXPECT_TRUE(PumpUntil([&] { return other.InRoom() && master.CurrentRoom()->PlayerCount() == 2; }));
    IRealtimeClient* players[2] = {&master, &other};
    for (const Step& step : script) {
        const std::size_t before = a.Lines.size() + b.Lines.size();
        players[step.Player]->RaiseEvent(step.Code, step.Content);
        EXPECT_TRUE(PumpUntil([&] { return a.Lines.size() + b.Lines.size() > before; }));
        // The start notice comes after the colours' relay, once the stakes are held: a step
        // sent before it would race it.
        auto started = [](const Transcript& t) {
            return std::find(t.Lines.begin(), t.Lines.end(), "started black 1 white 2") != t.Lines.end();
        };
        if (step.Code == 103) {
            EXPECT_TRUE(PumpUntil([&] { return started(a) && started(b); }));
        }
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
    const std::vector<std::vector<Step>> scripts = {Script(), Resignation(), AgreedDraw()};
    std::vector<std::vector<std::vector<std::string>>> onHub;
    for (const auto& script : scripts) {
        onHub.push_back(Play(*hubMaster, *hubOther, script));
        hubMaster->LeaveRoom();
        hubOther->LeaveRoom();
        ASSERT_TRUE(PumpUntil([&] { return hubMaster->InLobby() && hubOther->InLobby(); }));
    }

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
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        SCOPED_TRACE("script " + std::to_string(i));
        EXPECT_EQ(onHub[i], Play(*serverMaster, *serverOther, scripts[i]));
        serverMaster->LeaveRoom();
        serverOther->LeaveRoom();
        ASSERT_TRUE(PumpUntil([&] { return serverMaster->InLobby() && serverOther->InLobby(); }));
    }
    // The first script's cheats were refused, and each match ran to the end it was meant to.
    const auto& masterLines = onHub[0][0];
    const auto& otherLines = onHub[0][1];
    EXPECT_NE(std::find(masterLines.begin(), masterLines.end(), "refused 20 illegalMove"), masterLines.end());
    EXPECT_NE(std::find(otherLines.begin(), otherLines.end(), "refused 20 notYourTurn"), otherLines.end());
    EXPECT_NE(std::find(otherLines.begin(), otherLines.end(), "refused 23 notYourTurn"), otherLines.end());
    EXPECT_EQ(masterLines.back().rfind("result noMovesLeft", 0), 0u) << masterLines.back();
    EXPECT_EQ(onHub[1][1].end()[-2], "refused 28 noDrawOffer");
    EXPECT_EQ(onHub[1][0].back(), "result resigned winner 1");
    EXPECT_EQ(onHub[2][0].back(), "result drawAgreed winner 0");
    EXPECT_EQ(onHub[2][1].back(), "result drawAgreed winner 0");
    serverMaster->Disconnect();
    serverOther->Disconnect();
    PumpUntil([&] { return !serverMaster->IsConnected() && !serverOther->IsConnected(); }, 2000ms);
}

}  // namespace
