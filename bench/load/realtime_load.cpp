// draughts-load: simulated players against the realtime service of a draughts-server on
// loopback. Each logs in over HTTP (a new account), asks for a realtime token, connects over
// WebSocket, searches through random join with the two room properties (the service creates
// the room in the same step when none is found, as the game asks it to), runs the selection
// handshake (101, 102, 103), and then plays a turn a second: the mover raises the move
// (20), both raise the turn end (21), the master closes the barrier (22). Reports connected
// clients, matches, relayed events per second, the move's relay latency, and (with
// --server-pid) the server's resident memory per client. With --rooms refereed the rooms are of
// the game's stake groups and a variant, so the server referees them: the master also starts
// the clock (11) and every move is a legal one of the match, in the game's wire form.
//
// Bounded: at most 20,000 clients, every phase has a time limit, and the program refuses
// any address that is not on the loopback interface.
#include <sys/resource.h>

#include <atomic>
#include <boost/beast/websocket.hpp>
#include <charconv>
#include <deque>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "load_common.h"
#include "match_rules/match.h"
#include "match_rules/referee/match_wire.h"
#include "room_rules/protocol/room_protocol.h"
#include "rules/rules.h"

namespace {

using namespace Load;
namespace websocket = beast::websocket;
namespace Protocol = RoomRules::Protocol;
using nlohmann::json;

constexpr std::uint8_t MATCH_DONE_EVENT = 101, GAME_READY_EVENT = 102, GAME_START_EVENT = 103;
constexpr std::uint8_t START_ACCEPTED_CODE = 11;
constexpr std::uint8_t MOVE_CODE = 20, TURN_END_REQUEST_CODE = 21,
                       TURN_END_REQUEST_ACCEPTED_CODE = 22;

struct Options {
    std::string server = "127.0.0.1:7350";
    int clients = 1000;
    double seconds = 20;  // of turns, after every match has started
    int threads = 2;
    int loginThreads = 32;
    int connectRate = 2000;  // new connections a second
    int serverPid = 0;
    std::string gameVersion = "1.0";
    int groups = 4;  // distinct stake groups, so random join really filters
    int groupBase = 0;  // plain rooms: the first group's number (several load processes apart)
    // A second node: every other player connects there and searches only once the first
    // half has opened its rooms, so each match has its players on two nodes.
    std::string secondServer;
    // --cadence clock: each player moves on a clock of its own, once a second from a
    // moment of its own within the first second, instead of a second after the last turn
    // ended (turn), where matches that started together, or were held up together, stay in
    // step and every move of the run comes in the same few milliseconds.
    bool fixedCadence = false;
    bool refereed = false;  // --rooms refereed: rooms the server referees, legal moves
};

const char* const USAGE =
    "Usage: draughts-load [--server HOST:PORT] [--clients N] [--seconds S] [--threads N]\n"
    "                     [--connect-rate N] [--server-pid PID] [--game-version V]\n"
    "                     [--cadence turn|clock] [--rooms plain|refereed]\n"
    "                     [--groups N] [--group-base N] [--second-server HOST:PORT]\n"
    "Simulated players log in, connect, pair and play a turn a second against a\n"
    "draughts-server on loopback (default 127.0.0.1:7350, 1000 clients, 20 s of turns).\n"
    "--groups: room groups in play (default 4; plain rooms: one a pair gives each pair its own\n"
    "search), from --group-base on. --second-server: every other player connects to this\n"
    "node of the same cluster and searches after the first half, so every pair spans two nodes.\n"
    "--help prints this text, --version the version.\n";

// Totals across players.
struct Stats {
    std::atomic<long> connected{0};
    std::atomic<long> refused{0};
    std::atomic<long> failedConnects{0};
    std::atomic<long> roomsCreated{0};
    std::atomic<long> matches{0};  // 103 handled on the master
    std::atomic<long> eventsReceived{0};
    std::atomic<long> eventsSent{0};
    std::atomic<long> lobbyMessages{0};
    std::atomic<long> errors{0};
    std::atomic<long> results{0};  // refereed matches that ended
    std::atomic<bool> measuring{false};
    std::mutex mutex;
    std::string firstError;
    void Error(const std::string& text) {
        ++errors;
        std::lock_guard lock(mutex);
        if (firstError.empty()) firstError = text;
    }
};

Clock::time_point g_epoch = Clock::now();
std::int64_t NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - g_epoch).count();
}

struct Account {
    std::string id;
    std::string token;
};

// One simulated device. Everything it does runs on its stream's strand.
class Player : public std::enable_shared_from_this<Player> {
public:
    Player(asio::io_context& io, const Target& target, const Options& options, Stats& stats,
           Account account, int index)
        : _ws(asio::make_strand(io)),
          _target(target),
          _options(options),
          _stats(stats),
          _account(std::move(account)),
          _index(index),
          _turnTimer(_ws.get_executor()) {}

    void Start() {
        beast::get_lowest_layer(_ws).expires_after(std::chrono::seconds(15));
        beast::get_lowest_layer(_ws).async_connect(
            _target.endpoint,
            [self = shared_from_this()](beast::error_code ec) { self->OnConnect(ec); });
    }

    // From the controller: start the search (posted onto the strand).
    void Search() {
        asio::post(_ws.get_executor(), [self = shared_from_this()] {
            if (!self->_welcomed || self->_closed) return;
            Protocol::JoinRandomRequest join;
            join.Expected = self->RoomProperties();
            join.ExpectedMaxPlayers = 2;
            join.CreateIfNone = self->NewRoom();
            self->Send(join);
        });
    }

    void Stop() {
        asio::post(_ws.get_executor(), [self = shared_from_this()] {
            self->_closed = true;
            self->_turnTimer.cancel();
            beast::error_code ignored;
            beast::get_lowest_layer(self->_ws).socket().shutdown(tcp::socket::shutdown_both,
                                                                 ignored);
            beast::get_lowest_layer(self->_ws).close();
        });
    }

    // Read after the io threads have stopped.
    const std::vector<std::int64_t>& Latencies() const { return _latencies; }

private:
    RoomRules::Properties RoomProperties() const {
        // Pairs of consecutive players share a group and a rule; several groups are in play.
        const int group = _options.groupBase + (_index / 2) % _options.groups;
        static const char* const stakeGroups[] = {"bench", "cafe", "club", "hall"};
        if (_options.refereed) return {{"GameRoomGroupId", stakeGroups[group % 4]}, {"BoardSize", "international"}};
        return {{"GameRoomGroupId", std::to_string(group)}, {"BoardSize", "international"}};
    }
    RoomRules::RoomOptions NewRoom() const {
        RoomRules::RoomOptions room;
        room.MaxPlayers = 2;
        room.CustomProperties = RoomProperties();
        room.LobbyProperties = {"GameRoomGroupId", "BoardSize"};
        return room;
    }

    void OnConnect(beast::error_code ec) {
        if (ec) return Fail("connect: " + ec.message(), true);
        beast::get_lowest_layer(_ws).socket().set_option(tcp::no_delay(true));
        _ws.async_handshake(
            _target.host + ":" + _target.port, "/v1/realtime",
            [self = shared_from_this()](beast::error_code e) { self->OnHandshake(e); });
    }

    void OnHandshake(beast::error_code ec) {
        if (ec) return Fail("handshake: " + ec.message(), true);
        beast::get_lowest_layer(_ws).expires_never();
        _ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
        _ws.text(true);
        Protocol::ConnectRequest connect;
        connect.GameVersion = _options.gameVersion;
        connect.UserId = _account.id;
        connect.Token = _account.token;
        connect.NickName = _account.id;
        connect.CustomProperties = {{"BackendId", _account.id}, {"Avatar", "local/1"}};
        Send(connect);
        Read();
    }

    void Read() {
        _ws.async_read(_buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->OnRead(ec);
        });
    }

    void OnRead(beast::error_code ec) {
        if (ec) {
            if (!_closed) Fail("read: " + ec.message(), false);
            return;
        }
        std::string text = beast::buffers_to_string(_buffer.data());
        _buffer.consume(_buffer.size());
        std::string error;
        auto message = Protocol::DecodeServerMessage(text, error);
        if (!message) {
            _stats.Error("undecodable message: " + error);
        } else if (auto* delivery = std::get_if<RoomRules::Delivery>(&message->Message)) {
            std::visit([this](const auto& notice) { On(notice); }, delivery->Message);
        } else if (auto* refusal = std::get_if<Protocol::Refusal>(&message->Message)) {
            ++_stats.refused;
            _stats.Error("refused: " + refusal->Cause + ": " + refusal->Message);
        } else if (auto* problem = std::get_if<Protocol::ProtocolError>(&message->Message)) {
            _stats.Error("protocol error: " + problem->Message);
        }
        Read();
    }

    // Notices --------------------------------------------------------------------------
    void On(const RoomRules::Welcome&) {
        _welcomed = true;
        ++_stats.connected;
    }
    void On(const RoomRules::RoomList&) { ++_stats.lobbyMessages; }
    void On(const RoomRules::RoomListUpdate&) { ++_stats.lobbyMessages; }
    void On(const RoomRules::OperationFailed& failed) {
        _stats.Error(std::string("operation failed: ") + RoomRules::OperationName(failed.Which) +
                     " " + RoomRules::ErrorName(failed.Code) + " " + failed.Message);
    }
    void On(const RoomRules::JoinedRoom& joined) {
        if (joined.Created) ++_stats.roomsCreated;
        _actor = joined.ActorNumber;
        _master = joined.Room.MasterActorNumber == _actor;
        _players = int(joined.Room.Players.size());
        if (_players == 2 && _master) Matched();
    }
    void On(const RoomRules::PlayerEntered&) {
        ++_players;
        if (_players == 2 && _master) Matched();
    }
    void On(const RoomRules::PlayerLeft&) {
        --_players;
        if (!_closed && _stats.measuring) _stats.Error("an opponent left mid-match");
    }
    void On(const RoomRules::MasterSwitched& s) { _master = s.ActorNumber == _actor; }
    void On(const RoomRules::EventRefused& refused) {
        _stats.Error("event " + std::to_string(refused.Code) + " refused: " + refused.Reason + " " + refused.Message);
    }
    void On(const RoomRules::MatchResult&) { ++_stats.results; }
    void On(const RoomRules::EventRaised& event) {
        if (_stats.measuring) ++_stats.eventsReceived;
        switch (event.Code) {
            case MATCH_DONE_EVENT:
                Ready();
                break;
            case GAME_READY_EVENT:
                ReadyFrom(event.Sender);
                break;
            case GAME_START_EVENT:
                BeginMatch();
                break;
            case MOVE_CODE: {
                if (const auto* text = std::get_if<std::string>(&event.Content)) {
                    auto sent = json::parse(*text, nullptr, false);
                    if (_stats.measuring && sent.is_object() && sent.contains("sent"))
                        _latencies.push_back(NowMicros() - sent["sent"].get<std::int64_t>());
                    if (_match) {
                        auto move = MatchReferee::DecodeMove(*text);
                        if (!move || !_match->Play(_match->SideToMove(), *move, Clock::now()).Accepted())
                            _stats.Error("the opponent's move does not fit this match");
                    }
                }
                TurnEnd(event.Sender);
                break;
            }
            case TURN_END_REQUEST_CODE:
                CountTurnEnd(event.Sender);
                break;
            case TURN_END_REQUEST_ACCEPTED_CODE:
                NextTurn();
                break;
            default:
                break;
        }
    }
    template <class Other>
    void On(const Other&) {}

    // The selection handshake ---------------------------------------------------------
    void Matched() {
        Send(Protocol::SetRoomOpenRequest{false});
        Raise(MATCH_DONE_EVENT, std::monostate{});
        Ready();
    }
    void Ready() {
        Raise(GAME_READY_EVENT, std::monostate{});
        if (_master) ReadyFrom(_actor);
    }
    void ReadyFrom(int actor) {
        if (!_master) return;
        if (std::find(_ready.begin(), _ready.end(), actor) == _ready.end()) _ready.push_back(actor);
        if (_ready.size() == 2 && _players == 2 && !_started) {
            Raise(GAME_START_EVENT,
                  std::string(json{{"_realtimeId", _actor}, {"_unitType", 0}}.dump()));
            if (_options.refereed) Raise(START_ACCEPTED_CODE, std::monostate{});
            ++_stats.matches;
            BeginMatch();
        }
    }
    void BeginMatch() {
        if (_started) return;
        _started = true;
        // The master plays Black, which moves first: turn 0 is the master's.
        if (_options.refereed) _match.emplace(*Rules::Default().Find("international"), MatchRules::Settings{}, Clock::now());
        // A fixed spread over the second, the same for every run.
        _startedAt = Clock::now() + std::chrono::microseconds((_index * 7919LL) % 1'000'000);
        _turn = 0;
        ScheduleMove();
    }

    // Turns: the master moves on even turns, the other on odd ones.
    bool MyTurn() const { return (_turn % 2 == 0) == _master; }
    void ScheduleMove() {
        if (!MyTurn() || _closed) return;
        if (_options.fixedCadence)
            _turnTimer.expires_at(_startedAt + std::chrono::seconds(_turn + 1));
        else
            _turnTimer.expires_after(std::chrono::seconds(1));
        _turnTimer.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec || self->_closed) return;
            if (self->_match) {
                // A legal move of the match in the game's wire form, stamped with the time it
                // left (the referee ignores members it does not know).
                if (!self->_match->Running()) return;
                const auto legal = self->_match->LegalMoves();
                const auto& move = legal[std::size_t(self->_index + self->_turn) % legal.size()];
                self->_match->Play(self->_match->SideToMove(), move, Clock::now());
                const std::string text = MatchReferee::EncodeMove(move);
                self->Raise(MOVE_CODE, "{\"sent\":" + std::to_string(NowMicros()) + "," + text.substr(1));
            } else {
                // A move of the size the game sends, stamped with the time it left.
                json move = {{"sent", NowMicros()},
                             {"move",
                              {{"_unitId", 12},
                               {"_moveInfo", {{"_x", 3}, {"_y", 4}, {"_cuts", json::array()}}}}}};
                self->Raise(MOVE_CODE, move.dump());
            }
            self->TurnEnd(self->_actor);
        });
    }
    void TurnEnd(int) {
        Raise(TURN_END_REQUEST_CODE, std::int32_t(_actor));
        if (_master) CountTurnEnd(_actor);
    }
    void CountTurnEnd(int sender) {
        if (!_master) return;
        if (std::find(_turnEnds.begin(), _turnEnds.end(), sender) == _turnEnds.end())
            _turnEnds.push_back(sender);
        if (_turnEnds.size() == 2) {
            _turnEnds.clear();
            Raise(TURN_END_REQUEST_ACCEPTED_CODE, std::monostate{});
            NextTurn();
        }
    }
    void NextTurn() {
        ++_turn;
        ScheduleMove();
    }

    // Sending: one write in flight, the rest queued. ------------------------------------
    void Raise(std::uint8_t code, RoomRules::EventContent content) {
        if (_stats.measuring) ++_stats.eventsSent;
        Send(Protocol::RaiseEventRequest{code, std::move(content)});
    }
    void Send(const Protocol::Request& request) {
        if (_closed) return;
        _queue.push_back(Protocol::EncodeRequest(request));
        if (_queue.size() == 1) Write();
    }
    void Write() {
        _ws.async_write(asio::buffer(_queue.front()),
                        [self = shared_from_this()](beast::error_code ec, std::size_t) {
                            if (ec) {
                                if (!self->_closed) self->Fail("write: " + ec.message(), false);
                                return;
                            }
                            self->_queue.pop_front();
                            if (!self->_queue.empty()) self->Write();
                        });
    }

    void Fail(const std::string& what, bool connecting) {
        if (connecting) ++_stats.failedConnects;
        if (_welcomed && !_closed) --_stats.connected;
        _closed = true;
        _turnTimer.cancel();
        _stats.Error(what);
    }

    websocket::stream<beast::tcp_stream> _ws;
    beast::flat_buffer _buffer;
    const Target& _target;
    const Options& _options;
    Stats& _stats;
    Account _account;
    int _index;
    asio::steady_timer _turnTimer;
    Clock::time_point _startedAt{};
    std::deque<std::string> _queue;
    bool _welcomed = false, _closed = false, _master = false, _started = false;
    int _actor = 0, _players = 0, _turn = 0;
    std::vector<int> _ready, _turnEnds;
    std::vector<std::int64_t> _latencies;
    std::optional<MatchRules::Match> _match;  // refereed rooms: this player's copy of the match
};

// Logs every player in and fetches its realtime token, on a few blocking threads.
std::vector<Account> LogInAll(const Target& target, const Options& options, std::string& error) {
    std::vector<Account> accounts(std::size_t(options.clients));
    std::atomic<int> next{0};
    std::atomic<int> failures{0};
    std::mutex mutex;
    const std::string run = RunId();
    std::vector<std::thread> threads;
    for (int t = 0; t < std::min(options.loginThreads, options.clients); ++t) {
        threads.emplace_back([&] {
            Connection connection(target);
            for (int i = next.fetch_add(1); i < options.clients; i = next.fetch_add(1)) {
                auto [login, body] =
                    LogInNewDevice(connection, "rt-load-" + run + "-" + std::to_string(i));
                if (login.status != 200 || !body.is_object()) {
                    ++failures;
                    std::lock_guard lock(mutex);
                    if (error.empty()) error = "login: HTTP " + std::to_string(login.status);
                    continue;
                }
                const std::string ticket = body.value("session_ticket", "");
                accounts[std::size_t(i)].id = body.value("account_id", "");
                auto token = connection.Send(http::verb::post, "/v1/realtime-token",
                                             json{{"app_id", "draughts-realtime"}}.dump(), ticket);
                json tokenBody = json::parse(token.body, nullptr, false);
                if (token.status != 200 || !tokenBody.is_object()) {
                    ++failures;
                    std::lock_guard lock(mutex);
                    if (error.empty()) error = "token: HTTP " + std::to_string(token.status);
                    continue;
                }
                accounts[std::size_t(i)].token = tokenBody.value("token", "");
            }
        });
    }
    for (auto& thread : threads) thread.join();
    if (failures > 0) return {};
    return accounts;
}

// The server's resident memory in KiB, or -1.
long ResidentKiB(int pid) {
    if (pid <= 0) return -1;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The server's processor time so far (user and system), in seconds, or -1.
double CpuSeconds(int pid) {
    if (pid <= 0) return -1;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');  // the name may hold spaces
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks / double(sysconf(_SC_CLK_TCK));
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Waits until the count reaches the target, or has not moved for 10 s (a player whose
// partner dropped out waits alone), or 60 s have passed.
bool WaitForCount(const std::atomic<long>& count, const std::function<long()>& target) {
    long last = -1;
    auto lastChange = Clock::now();
    WaitUntil(
        [&] {
            if (count != last) {
                last = count;
                lastChange = Clock::now();
            }
            return count >= target() || Clock::now() - lastChange > std::chrono::seconds(10);
        },
        std::chrono::seconds(60));
    return count >= target();
}

Target ReadOptions(int argc, char** argv, Options& options) {
    const OptionHandler option = [&](const std::string& name, const std::string& value,
                                     std::string& e) {
        if (name == "--cadence") {
            if (value != "turn" && value != "clock") {
                e = "--cadence is turn or clock, not \"" + value + "\"";
                return false;
            }
            options.fixedCadence = value == "clock";
            return true;
        }
        if (name == "--rooms") {
            if (value != "plain" && value != "refereed") {
                e = "--rooms is plain or refereed, not \"" + value + "\"";
                return false;
            }
            options.refereed = value == "refereed";
            return true;
        }
        if (name == "--groups") return ReadNumber(name, value, options.groups, 1, 1000000, e);
        if (name == "--group-base") return ReadNumber(name, value, options.groupBase, 0, 1000000000, e);
        if (name == "--second-server") {
            options.secondServer = value;
            return true;
        }
        if (name == "--game-version") {
            options.gameVersion = value;
            return true;
        }
        if (name == "--clients") return ReadNumber(name, value, options.clients, 2, 20000, e);
        if (name == "--seconds") return ReadNumber(name, value, options.seconds, 1.0, 300.0, e);
        if (name == "--threads") return ReadNumber(name, value, options.threads, 1, 64, e);
        if (name == "--connect-rate")
            return ReadNumber(name, value, options.connectRate, 10, 100000, e);
        if (name == "--server-pid")
            return ReadNumber(name, value, options.serverPid, 1, 1 << 30, e);
        e = Cli::UnknownOptionText(name);
        return false;
    };
    return ReadCommandLine(argc, argv, "draughts-load", USAGE, options.server, option);
}

// Each client holds one socket; the soft limit goes up to the hard one.
void RaiseFileLimit(long needed) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (long(limit.rlim_cur) < needed + 64)
        std::fprintf(stderr, "draughts-load: only %ld open files allowed here for %ld clients\n",
                     long(limit.rlim_cur), needed);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const Target target = ReadOptions(argc, argv, options);
    options.clients -= options.clients % 2;
    RaiseFileLimit(options.clients);
    std::printf("draughts-load: %s, %d clients, %d threads, %.0f s of turns, %u cores here\n",
                options.server.c_str(), options.clients, options.threads, options.seconds,
                std::thread::hardware_concurrency());

    const auto loginStart = Clock::now();
    std::string error;
    std::vector<Account> accounts = LogInAll(target, options, error);
    if (accounts.empty()) {
        std::fprintf(stderr, "draughts-load: logging the players in failed: %s\n", error.c_str());
        return 1;
    }
    std::printf("logins and tokens: %d in %.1f s\n", options.clients,
                std::chrono::duration<double>(Clock::now() - loginStart).count());
    const long rssBefore = ResidentKiB(options.serverPid);

    Target second = target;
    if (!options.secondServer.empty()) {
        auto resolved = ResolveLoopback(options.secondServer, error);
        if (!resolved) {
            std::fprintf(stderr, "draughts-load: --second-server: %s\n", error.c_str());
            return 2;
        }
        second = *resolved;
    }
    const bool split = !options.secondServer.empty();

    Stats stats;
    asio::io_context io;
    auto work = asio::make_work_guard(io);
    std::vector<std::thread> threads;
    for (int t = 0; t < options.threads; ++t) threads.emplace_back([&io] { io.run(); });

    std::vector<std::shared_ptr<Player>> players;
    const auto connectStart = Clock::now();
    for (int i = 0; i < options.clients; ++i) {
        players.push_back(
            std::make_shared<Player>(io, split && i % 2 ? second : target, options, stats, accounts[std::size_t(i)], i));
        players.back()->Start();
        // Paced, so the server's accept backlog is not flooded.
        const auto due =
            connectStart + std::chrono::microseconds(1'000'000LL * (i + 1) / options.connectRate);
        std::this_thread::sleep_until(due);
    }
    const bool allConnected = WaitUntil(
        [&] { return stats.connected + stats.failedConnects + stats.refused >= options.clients; },
        std::chrono::seconds(60));
    std::printf("connected: %ld of %d in %.1f s (failed %ld, refused %ld)%s\n",
                stats.connected.load(), options.clients,
                std::chrono::duration<double>(Clock::now() - connectStart).count(),
                stats.failedConnects.load(), stats.refused.load(),
                allConnected ? "" : " - gave up waiting");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long rssIdle = ResidentKiB(options.serverPid);

    // Everyone searches at once: each search joins a waiting room of its group or opens one.
    const auto searchStart = Clock::now();
    if (split) {
        for (std::size_t i = 0; i < players.size(); i += 2) players[i]->Search();
        WaitForCount(stats.roomsCreated, [&] { return stats.connected / 2; });
        for (std::size_t i = 1; i < players.size(); i += 2) players[i]->Search();
    } else {
        for (auto& player : players) player->Search();
    }
    const bool allMatched = WaitForCount(stats.matches, [&] { return stats.connected / 2; });
    std::printf("rooms created: %ld; matches started: %ld in %.1f s%s\n", stats.roomsCreated.load(),
                stats.matches.load(),
                std::chrono::duration<double>(Clock::now() - searchStart).count(),
                allMatched ? "" : " - gave up waiting");

    stats.measuring = true;
    const auto measureStart = Clock::now();
    const double cpuBefore = CpuSeconds(options.serverPid);
    std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds));
    stats.measuring = false;
    const double cpuDuring = CpuSeconds(options.serverPid) - cpuBefore;
    const double measured = std::chrono::duration<double>(Clock::now() - measureStart).count();
    const long rssPlaying = ResidentKiB(options.serverPid);
    const long stillConnected = stats.connected.load();

    for (auto& player : players) player->Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    work.reset();
    io.stop();
    for (auto& thread : threads) thread.join();

    Latencies latencies;
    for (auto& player : players)
        latencies.samples.insert(latencies.samples.end(), player->Latencies().begin(),
                                 player->Latencies().end());
    std::printf("connected clients: %ld   matches: %ld   lobby messages: %ld\n", stillConnected,
                stats.matches.load(), stats.lobbyMessages.load());
    std::printf("events relayed: %.0f/s (sent %.0f/s) over %.1f s\n",
                stats.eventsReceived / measured, stats.eventsSent / measured, measured);
    std::printf("move relay latency: p50 %.2f ms  p99 %.2f ms  max %.2f ms  (%zu moves)\n",
                latencies.Quantile(0.5), latencies.Quantile(0.99), latencies.Max(),
                latencies.samples.size());
    if (rssBefore > 0 && stillConnected > 0)
        std::printf(
            "server memory: %ld KiB before, %ld KiB idle connected (%.1f KiB a client), "
            "%ld KiB playing (%.1f KiB a client)\n",
            rssBefore, rssIdle, double(rssIdle - rssBefore) / stillConnected, rssPlaying,
            double(rssPlaying - rssBefore) / stillConnected);
    if (cpuBefore >= 0)
        std::printf("server CPU during the turns: %.1f%% of one core\n", 100 * cpuDuring / measured);
    if (options.refereed) std::printf("refereed matches that ended: %ld\n", stats.results.load());
    std::printf("errors: %ld%s%s\n", stats.errors.load(),
                stats.firstError.empty() ? "" : ", first: ", stats.firstError.c_str());
    return 0;
}
