#pragma once
// The realtime room service of draughts-server: WebSocket sessions at /v1/realtime over the
// shared room rules (docs/realtime-protocol.md), with a referee for each room that plays a
// match for a stake. Nothing here is locked; each piece of state has one owner:
//   - the lobby strand owns the room rules (clients, seats, the room list, matchmaking, the
//     numbering of each client's notices) and the map of sessions;
//   - each refereed room has a strand of its own that owns its referee (the match, its
//     clock), so the checking of moves in one room never waits for another room;
//   - each session's strand encodes and writes its notices.
// A request that concerns a refereed room goes lobby -> room -> lobby: the room's answer
// comes back as steps that the lobby strand takes on the room rules. Each hop is a post to a
// strand, which runs its handlers in the order they were posted, so every client sees its
// notices in the order the owners made them. A session hands its requests on as it reads
// them; the lobby strand takes each client's one after the other, holding the later ones back
// while one is away at a room or the database, so they keep their order across the hops
// without the session waiting for each. Credentials and friends lists are read, and coins
// moved, on the database's threads.
//
// Thread-safe: sessions call in from their strands, the shutdown hook from anywhere.
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "match_rules/referee/room_referee.h"
#include "room_rules/lobby.h"
#include "room_rules/protocol/room_protocol.h"
#include "server/http/websocket_upgrade.h"
#include "server/realtime/match_settlement.h"
#include "server/realtime/realtime_cluster.h"

namespace Server {

class RealtimeSession;
struct RoomHost;
struct RoomView;

struct RealtimeSettings {
    std::string GameVersion = "1.0";
    std::chrono::milliseconds ResumeWindow{20000};
    double MessagesPerSecond = 20;  // per connection, with bursts of twice as many
    std::size_t MaxMessageBytes = 64 * 1024;
    std::size_t MaxQueuedBytes = 512 * 1024;  // a reader this far behind is cut off
    int MaxStrikes = 5;                       // bad messages within StrikeWindow before a disconnect
    std::chrono::seconds StrikeWindow{10};
    std::chrono::seconds HelloTimeout{10};  // the connect message must come this soon
    std::chrono::milliseconds LobbyUpdatePeriod{1000};  // room list changes go out merged this often
    // In a cluster, a resumption whose seat is in a room of another node waits this long for
    // that node's heartbeat to lapse, so that this node can take the room over.
    std::chrono::milliseconds TakeOverWait{1500};
    // The refereed rooms: their variants and stake groups, and the turn clock.
    MatchReferee::Catalogue Matches;
    MatchRules::Settings MatchSettings;
};

struct RealtimeAccounts {
    // True when the token is the account's current realtime token.
    std::function<bool(const std::string& accountId, const std::string& token)> CheckToken;
    // The account's display name (empty when it has none); none for an unknown account.
    std::function<std::optional<std::string>(const std::string& accountId)> DisplayName;
    // The account's friends list (the friends lookup tells only friends where one plays).
    std::function<std::set<std::string>(const std::string& accountId)> FriendsOf;
    // Runs a job on the database's threads (both calls above read the database, which must
    // not hold up a network thread); null: at once, on the caller's thread.
    std::function<void(std::function<void()>)> OnDatabase;
};

class RealtimeService : public std::enable_shared_from_this<RealtimeService> {
public:
    // settlement may be null: then no coins move on the server.
    RealtimeService(boost::asio::io_context& ioc, RealtimeSettings settings, RealtimeAccounts accounts,
                    std::shared_ptr<IMatchSettlement> settlement = nullptr);

    // Before Run(): the other nodes of a cluster; without, this node is on its own.
    void UseCluster(std::shared_ptr<IRealtimeCluster> cluster);
    // Starts the expiry timer.
    void Run();
    // The upgrade handler for the HTTP side.
    WebSocketUpgradeHandler UpgradeHandler();
    // Closes every session ("going away") and stops the timer; later upgrades are refused. In a
    // cluster the node's rooms are handed over first and its players told to resume elsewhere.
    void Stop();

    const RealtimeSettings& Settings() const { return _settings; }

    // --- Called by sessions ------------------------------------------------------------
    // The first message of a connection, checked on the database's threads; done gets
    // nothing on success (the welcome is on its way to the session first), else the refusal
    // to send before closing. done may run on any thread.
    using HelloDone = std::function<void(std::optional<RoomRules::Protocol::Refusal>)>;
    void Connect(const std::shared_ptr<RealtimeSession>& session,
                 const RoomRules::Protocol::ConnectRequest& request, HelloDone done);
    void Resume(const std::shared_ptr<RealtimeSession>& session,
                const RoomRules::Protocol::ResumeRequest& request, HelloDone done);
    // Every message after the connect one counts, handled or refused, so that a resumed
    // client knows which of its messages to send again. Counted in turn with the session's
    // requests before it.
    void CountRequest(RoomRules::ClientId client);
    // Counts the request (as CountRequest does) and handles it once the session's earlier
    // requests have been taken; session->Taken() is called (on the lobby strand) as it is.
    void Handle(const std::shared_ptr<RealtimeSession>& session,
                const RoomRules::Protocol::Request& request);
    // The connection ended; onPurpose: the client said goodbye (or was put out), else it may
    // come back within the resume window. sentThrough: the last notice that went out to it.
    // Also called by a session the service ends, as soon as it decides so (its seat is freed
    // then, not when the socket closes); later calls for the same client do nothing.
    void Closed(RoomRules::ClientId client, bool onPurpose, std::uint64_t sentThrough = 0);
    // A connection that never got past its first message ended.
    void ClosedUnnamed(RoomRules::ClientId client);

    std::size_t SessionCount() const;

    // A room another node lists, as it said (the lobby across nodes, below).
    struct OtherRoom {
        std::string Node;
        std::int64_t Since = 0;  // when that node first listed it, ms of the system clock
        RoomRules::LobbyRoom Room;
    };

private:
    using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;

    std::optional<RoomRules::Protocol::Refusal> CheckCredentials(const std::string& gameVersion,
                                                                 const std::string& userId,
                                                                 const std::string& token) const;
    // Lobby strand only, from here to Take.
    void Welcome(const std::shared_ptr<RealtimeSession>& session,
                 const RoomRules::Protocol::ConnectRequest& request, const std::string& nickName,
                 const HelloDone& done);
    // A client's request or count (no request) in its turn. One that goes on to a room or
    // the database holds the client's later ones in _held until its done runs.
    struct Turn {
        std::optional<RoomRules::Protocol::Request> Request;
        std::optional<MatchReferee::ReadMove> Move;
        std::shared_ptr<RealtimeSession> Session;  // told once the request is taken
    };
    void Enqueue(RoomRules::ClientId client, Turn&& turn);
    // True when the turn was over before this returned.
    bool TakeTurn(RoomRules::ClientId client, Turn&& turn);
    void TurnDone(RoomRules::ClientId client);
    void Run(RoomRules::ClientId client, const RoomRules::Protocol::Request& request,
             std::optional<MatchReferee::ReadMove> move, std::function<void()> done);
    void Serve(RoomRules::ClientId client, const RoomRules::Protocol::Request& request,
               const std::set<std::string>& friends, std::optional<MatchReferee::ReadMove> move,
               std::function<void()> done);
    // The host of a refereed room: the one it has, or a new one for a room whose properties
    // make it refereed; null for any other room.
    std::shared_ptr<RoomHost> HostOf(const std::string& room);
    // Runs op on the room's strand, then takes its answer on the lobby strand and calls done.
    // view: the room's seats as the lobby strand sees them, for the room's record.
    template <class Op>
    void ToRoom(const std::shared_ptr<RoomHost>& host, Op op, std::function<void()> done = {},
                std::optional<RoomView> view = std::nullopt);
    // Room strand: the referee's answer goes to the lobby strand, in order, each once the
    // room's record that holds it is stored (in a cluster).
    void Release(const std::shared_ptr<RoomHost>& host, MatchReferee::TableWork&& work, bool idle,
                 std::function<void()> done);
    void SendReady(const std::shared_ptr<RoomHost>& host);
    void Take(const std::shared_ptr<RoomHost>& host, MatchReferee::TableWork&& work, bool idle);
    // The client is gone for good (a goodbye): it leaves its room, through the room's referee
    // when there is one.
    void Gone(RoomRules::ClientId client);
    void Deliver(RoomRules::Deliveries&& deliveries, bool replay = false);
    void MoveCoins(const std::shared_ptr<RoomHost>& host,
                   std::vector<MatchReferee::StakeHold>&& holds,
                   std::vector<MatchReferee::StakeSettlement>&& settlements);
    void Expire();
    void ScheduleExpiry();
    // Room strand: the room's clock timer follows its referee's deadline.
    void ArmClock(const std::shared_ptr<RoomHost>& host);

    // --- Between nodes (realtime_relay.cpp) ------------------------------------------------
    // A client of this node seated in a room of another; a client of another node seated in
    // a room of this one (a stand-in in this lobby, whose notices go to its own node). All
    // on the lobby strand but FromNode.
    struct Away {
        std::string Node;
        RoomRules::Protocol::JoinRandomRequest Search;  // run here if that node turns it down
        bool ByName = false;  // a joinRoom: turned down, it fails instead
    };
    struct Hosted {
        std::string Node;
        RoomRules::ClientId HomeClient = 0;
        // Its requests are taken one at a time, as a session's are.
        std::deque<RoomRules::Protocol::Request> Waiting;
        bool Busy = false;
    };
    // All on the lobby strand but FromNode (any thread). RelayRequest: true when the request
    // was the cluster's to handle (the client is away, or searches); done then runs once it
    // has been handed on.
    bool RelayRequest(RoomRules::ClientId client, const RoomRules::Protocol::Request& request,
                      std::function<void()>& done);
    void Unreachable(RoomRules::ClientId client, const RoomRules::Protocol::Request& request);
    void SearchWith(RoomRules::ClientId client,
                    const RoomRules::Protocol::JoinRandomRequest& search,
                    std::optional<WaitingRoom> claimed);
    RoomRules::Deliveries SearchHere(RoomRules::ClientId client,
                                     const RoomRules::Protocol::JoinRandomRequest& search);
    void FromNode(std::string message);
    // Messages to other nodes are made and sent on the relay strand, in the order asked.
    void SendToNode(const std::string& node, std::function<std::string()> make,
                    std::function<void()> lost = {});
    void HostJoin(const std::string& node, RoomRules::ClientId homeClient, const RoomRules::Participant& who,
                  const std::string& room);
    void HostRequest(const std::string& node, RoomRules::ClientId homeClient,
                     const RoomRules::Protocol::Request& request);
    void HostNext(RoomRules::ClientId standIn);
    void HostGone(const std::string& node, RoomRules::ClientId homeClient);
    void AwayNotice(RoomRules::ClientId client, const RoomRules::Notice& notice);
    void AwayTurnedDown(RoomRules::ClientId client);
    void ReleaseHosted(RoomRules::ClientId client);
    // A notice for a stand-in goes to its node.
    void RelayNotice(const RoomRules::Delivery& delivery);
    void RelayClosed(RoomRules::ClientId client, bool onPurpose);
    void RelayTick();

    // --- Rooms of a node that is gone (realtime_takeover.cpp) ------------------------------
    // Lobby strand: the seats' tokens and requests (none without a cluster).
    std::optional<RoomView> ViewOf(RoomHost& host) const;
    // Room strand: the room's record goes to Redis when it changed; the last answer in the
    // outbox waits for it when the match changed.
    void SaveRecord(const std::shared_ptr<RoomHost>& host);
    void Saved(const std::shared_ptr<RoomHost>& host, SaveOutcome outcome, bool held);
    // Lobby strand: another node took the room: its players here are sent off to resume there.
    void LoseRoom(const std::shared_ptr<RoomHost>& host);
    // Lobby strand: goes on with a room this node claimed.
    void AdoptRoom(const RoomRecord& record);
    bool ResumeHere(const std::shared_ptr<RealtimeSession>& session,
                    const RoomRules::Protocol::ResumeRequest& request, const HelloDone& done);
    void ResumeAcrossNodes(const std::shared_ptr<RealtimeSession>& session,
                           const RoomRules::Protocol::ResumeRequest& request, HelloDone done,
                           RoomRules::Clock::time_point until);
    // On SIGTERM in a cluster: the rooms go to the other nodes at once.
    void HandOverRooms();

    // --- The lobby across nodes (realtime_lobby_share.cpp), on the lobby strand -------------
    // On the expiry beat: this node's listed rooms go to the others, theirs come back, and
    // the lobby hears of the merged list.
    void ShareLobby();
    void ShowMerged();
    void Broadcast(RoomRules::LobbyBroadcast&& broadcast);
    // A joinRoom for a room another node lists: the player sits there as a stand-in.
    bool JoinElsewhere(RoomRules::ClientId client, const RoomRules::Protocol::Request& request,
                       std::function<void()>& done);
    void HostJoinByName(const std::string& node, RoomRules::ClientId homeClient,
                        const RoomRules::Participant& who, const std::string& room);
    // One session per account across nodes: the node that had it hands its seat over.
    void ReplaceElsewhere(const std::string& node, RoomRules::ClientId client, const std::string& account);
    void ReplacedHere(const std::string& node, RoomRules::ClientId homeClient, const std::string& account);
    void Reseat(const std::string& from, RoomRules::ClientId oldClient, const std::string& node,
                RoomRules::ClientId client);
    void SeatedElsewhere(const std::string& node, RoomRules::ClientId client, RoomRules::JoinedRoom joined);
    // A new session of this node takes over the account's client `held`: a stand-in's seat is
    // the session's own now; a seat on another node is handed over by that node.
    void TakenOverHere(RoomRules::ClientId held, RoomRules::ClientId client);
    // FromNode's kinds of this file; false for a kind it does not know.
    bool FromNodeShared(const std::string& kind, const std::string& from, RoomRules::ClientId client,
                        std::string& payload);

    std::map<std::string, std::int64_t> _listedSince;  // this node's listed rooms
    std::vector<OtherRoom> _otherRooms;                // as last read, oldest first
    std::map<std::string, std::string> _otherRoomNode; // their names -> their nodes
    bool _sharing = false;                             // an exchange is under way

    std::shared_ptr<IRealtimeCluster> _cluster;
    std::map<RoomRules::ClientId, Away> _away;
    std::map<RoomRules::ClientId, Hosted> _hosted;
    std::map<std::pair<std::string, RoomRules::ClientId>, RoomRules::ClientId> _hostedFor;
    std::map<std::string, std::string> _offered;  // a room waiting for a second player -> its search
    std::set<std::string> _homed;                 // rooms made here, known to the cluster

    boost::asio::io_context& _ioc;
    RealtimeSettings _settings;
    RealtimeAccounts _accounts;
    std::shared_ptr<IMatchSettlement> _settlement;
    Strand _lobbyStrand;
    Strand _relayStrand;                   // encodes what goes to other nodes, off the lobby strand
    boost::asio::steady_timer _expiry;     // on the lobby strand
    MatchReferee::TableSetup _tableSetup;  // read-only, shared by the rooms' referees

    // The lobby strand's own.
    RoomRules::Lobby _lobby;
    std::unordered_map<std::string, std::shared_ptr<RoomHost>> _hosts;  // refereed rooms by name
    std::unordered_map<RoomRules::ClientId, std::weak_ptr<RealtimeSession>> _sessions;
    // Clients whose request is away at a room or the database, with their requests since.
    // (A vector: an empty deque allocates, and most refereed requests hold nothing back.)
    std::map<RoomRules::ClientId, std::vector<Turn>> _held;
    RoomRules::ClientId _taking = 0;  // whose turn TakeTurn runs now
    bool _takenInline = false;        // that turn's done has run already
    // Connections still waiting for their first message: told too when the server stops.
    std::unordered_map<RoomRules::ClientId, std::weak_ptr<RealtimeSession>> _unnamed;

    std::atomic<RoomRules::ClientId> _lastId{0};
    std::atomic<bool> _stopped{false};
    std::atomic<std::size_t> _sessionCount{0};
};

}  // namespace Server
