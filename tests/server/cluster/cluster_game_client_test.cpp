// The game's own realtime client through a stand-in for the load balancer: the node that
// referees its match is killed mid-match, the balancer sends the client's next connection to
// the other node, and the client comes back to its match there by itself, the game seeing
// no disconnect and no move lost.
#include "cluster_fixture.h"
#include "match_rules/referee/table_referee.h"
#include "platform/realtime/websocket_realtime_client.h"
#include "platform/services/main_thread_queue.h"

namespace {

using namespace ClusterTests;
using namespace std::chrono_literals;
using Platform::MainThread;

// Accepts on a loopback port of its own and pipes each connection to the node it points at
// when the connection comes; a connection to a node that died ends with it.
class Balancer {
public:
    explicit Balancer(unsigned short target) : _target(target), _acceptor(_ioc, {net::ip::make_address("127.0.0.1"), 0}) {
        Accept();
        _thread = std::thread([this] { _ioc.run(); });
    }
    ~Balancer() {
        _ioc.stop();
        _thread.join();
    }
    unsigned short Port() const { return _acceptor.local_endpoint().port(); }
    void PointAt(unsigned short target) { _target = target; }

private:
    using Socket = net::ip::tcp::socket;
    void Accept() {
        _acceptor.async_accept([this](beast::error_code ec, Socket client) {
            if (ec) return;
            auto in = std::make_shared<Socket>(std::move(client));
            auto out = std::make_shared<Socket>(_ioc);
            out->async_connect({net::ip::make_address("127.0.0.1"), _target.load()}, [in, out](beast::error_code failed) {
                if (failed) {
                    in->close();
                    return;
                }
                Pipe(in, out);
                Pipe(out, in);
            });
            Accept();
        });
    }
    static void Pipe(std::shared_ptr<Socket> from, std::shared_ptr<Socket> to) {
        auto buffer = std::make_shared<std::array<char, 16384>>();
        from->async_read_some(net::buffer(*buffer), [from, to, buffer](beast::error_code ec, std::size_t got) {
            if (ec) {
                beast::error_code ignored;
                to->shutdown(Socket::shutdown_both, ignored);
                to->close(ignored);
                return;
            }
            net::async_write(*to, net::buffer(*buffer, got), [from, to, buffer](beast::error_code failed, std::size_t) {
                if (!failed) Pipe(from, to);
            });
        });
    }

    net::io_context _ioc;
    std::atomic<unsigned short> _target;
    net::ip::tcp::acceptor _acceptor;
    std::thread _thread;
};

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds within = 10000ms) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < end) {
        MainThread().Drain();
        if (done()) return true;
        std::this_thread::sleep_for(2ms);
    }
    MainThread().Drain();
    return done();
}

TEST_F(ClusterTest, TheGamesOwnClientComesBackToItsMatchOnTheOtherNodeWithoutSeeingTheLoss) {
    Balancer balancer(Port(0));
    Player black = SignIn(Port(0), "game-black"), white = SignIn(Port(1), "game-white");
    Platform::WebSocketRealtimeSettings settings;  // the game's own timings
    settings.Host = "127.0.0.1";
    settings.Port = balancer.Port();
    auto game = std::make_shared<Platform::WebSocketRealtimeClient>(settings);
    game->SetAuthValues({Platform::RealtimeAuthType::Custom,
                         {{"username", black.Realtime.Id}, {"token", black.Realtime.Token}},
                         black.Realtime.Id});
    int disconnects = 0, started = 0;
    std::vector<std::string> moves;
    std::vector<Platform::RealtimeMatchResult> results;
    game->Disconnected.Add([&](Platform::RealtimeDisconnectCause) { ++disconnects; });
    game->MatchStarted.Add([&](const Platform::RealtimeMatchStart&) { ++started; });
    game->MatchEnded.Add([&](const Platform::RealtimeMatchResult& result) { results.push_back(result); });
    game->EventReceived.Add([&](std::uint8_t code, const Platform::RealtimeEventContent& content, int) {
        if (code == MatchReferee::MOVE_CODE) moves.push_back(std::get<std::string>(content));
    });
    ASSERT_TRUE(game->Connect("1.0"));
    ASSERT_TRUE(PumpUntil([&] { return game->InLobby(); }));

    // The game opens the room on node a; White, on node b, finds it.
    Platform::RealtimeRoomOptions room;
    room.MaxPlayers = 2;
    room.CustomProperties = {{"GameRoomGroupId", "bench"}, {"BoardSize", "american"}};
    room.PropertiesListedInLobby = {"GameRoomGroupId", "BoardSize"};
    game->JoinRandomOrCreateRoom(room.CustomProperties, 2, room);
    ASSERT_TRUE(PumpUntil([&] { return game->InRoom(); }));
    WaitOffered();
    RawClient onB{Port(1)};
    onB.Enter(white.Realtime);
    onB.Send(Search("bench", "american"));
    ASSERT_TRUE(onB.Expect("joinedRoom"));
    ASSERT_TRUE(PumpUntil([&] { return game->CurrentRoom()->PlayerCount() == 2; }));
    game->RaiseEvent(MatchReferee::COLOUR_DRAW_CODE, MatchReferee::EncodeColourDraw({1, 0}));
    ASSERT_TRUE(onB.Expect("event"));
    ASSERT_TRUE(onB.Expect("matchStarted"));
    ASSERT_TRUE(PumpUntil([&] { return started == 1; }));
    game->RaiseEvent(MatchReferee::START_ACCEPTED_CODE, std::monostate{});
    ASSERT_TRUE(onB.Expect("event"));
    match.emplace(*Rules::Default().Find("american"), MatchRules::Settings{}, MatchRules::Clock::now());

    // Black is the game, White the raw client; each move must reach the other side as sent.
    auto play = [&] {
        const WireMove move = Quickest();
        const std::string text = MatchReferee::EncodeMove(move);
        if (match->SideToMove() == UnitType::Black) {
            game->RaiseEvent(MatchReferee::MOVE_CODE, text);
            auto event = onB.Expect("event");
            ASSERT_TRUE(event);
            EXPECT_EQ((*event)["content"], text);
        } else {
            const std::size_t before = moves.size();
            onB.Send(Raise(MatchReferee::MOVE_CODE, text));
            ASSERT_TRUE(PumpUntil([&] { return moves.size() == before + 1; }));
            EXPECT_EQ(moves.back(), text);
        }
        ASSERT_TRUE(match->Play(match->SideToMove(), move, MatchRules::Clock::now()).Accepted());
    };
    for (int ply = 0; ply < 4; ++ply) {
        play();
        if (HasFatalFailure()) return;
    }
    balancer.PointAt(Port(1));
    nodes[0]->Kill();
    // The player moves as soon as it likes: the client keeps the move until it has resumed.
    play();
    if (HasFatalFailure()) return;
    while (match->Running()) {
        play();
        if (HasFatalFailure()) return;
    }
    ASSERT_TRUE(PumpUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(results[0].CoinsMoved, 100);
    EXPECT_EQ(disconnects, 0);
    EXPECT_TRUE(game->InRoom());
}

}  // namespace
