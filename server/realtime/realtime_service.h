#pragma once
// The realtime room service of draughts-server: WebSocket sessions at /v1/realtime over the
// shared room rules (docs/realtime-protocol.md), with the room referee in front of them for
// the rooms that play a match for a stake. The rules and the referee sit behind one mutex,
// their single owner; a session's messages are encoded and queued under it (so each client
// sees its notices in the rules' order) and written by the session itself, outside it. A
// timer expires dropped seats, another runs the referee's clocks. Coins move through an
// IMatchSettlement outside the lock.
//
// Thread-safe: sessions call in from their strands, the shutdown hook from anywhere.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include "match_rules/referee/room_referee.h"
#include "room_rules/lobby.h"
#include "room_rules/protocol/room_protocol.h"
#include "server/http/websocket_upgrade.h"
#include "server/realtime/match_settlement.h"
#include "server/realtime/realtime_cluster.h"

namespace Server {

class RealtimeSession;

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
    // The refereed rooms: their variants and stake groups, and the turn clock.
    MatchReferee::Catalogue Matches;
    MatchRules::Settings MatchSettings;
    std::chrono::milliseconds ClockPeriod{100};  // how often the referee's clocks are looked at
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
    // Closes every session ("going away") and stops the timer; later upgrades are refused.
    void Stop();

    const RealtimeSettings& Settings() const { return _settings; }

    // --- Called by sessions ------------------------------------------------------------
    // The first message of a connection, checked on the database's threads; done gets
    // nothing on success (the welcome is queued), else the refusal to send before closing.
    // done may run on any thread.
    void Connect(const std::shared_ptr<RealtimeSession>& session, const RoomRules::Protocol::ConnectRequest& request,
                 std::function<void(std::optional<RoomRules::Protocol::Refusal>)> done);
    std::optional<RoomRules::Protocol::Refusal> Resume(
        const std::shared_ptr<RealtimeSession>& session,
        const RoomRules::Protocol::ResumeRequest& request);
    // Every message after the connect one counts, handled or refused, so that a resumed
    // client knows which of its messages to send again.
    void CountRequest(RoomRules::ClientId client);
    // Counts the request (as CountRequest does) and handles it.
    void Handle(RoomRules::ClientId client, const RoomRules::Protocol::Request& request);
    // The connection ended; onPurpose: the client said goodbye (or was put out), else it may
    // come back within the resume window. sentThrough: the last notice that went out to it.
    // Also called by a session the service ends, as soon as it decides so (its seat is freed
    // then, not when the socket closes); later calls for the same client do nothing.
    void Closed(RoomRules::ClientId client, bool onPurpose, std::uint64_t sentThrough = 0);
    // A connection that never got past its first message ended.
    void ClosedUnnamed(RoomRules::ClientId client);

    std::size_t SessionCount() const;

private:
    std::optional<RoomRules::Protocol::Refusal> CheckCredentials(const std::string& gameVersion,
                                                                 const std::string& userId,
                                                                 const std::string& token) const;
    // A notice on its way to a session, its place in that session's queue already taken.
    struct Outgoing {
        std::shared_ptr<RealtimeSession> Session;
        std::uint64_t Ticket = 0;
        RoomRules::Delivery Message;
        bool Replay = false;
    };
    using Outbox = std::vector<Outgoing>;
    // Under the lock: takes each delivery's ticket. After it: encodes and queues them, so
    // that the JSON encoding does not hold up every other room.
    void StampLocked(Outbox& out, RoomRules::Deliveries&& deliveries);
    static void Send(Outbox& out);
    void ScheduleExpiry();
    void ScheduleClock();
    // Under the lock: the referee's notices are stamped, its coin requests kept for after it.
    struct CoinWork {
        std::vector<MatchReferee::StakeHold> Holds;
        std::vector<MatchReferee::StakeSettlement> Settlements;
    };
    CoinWork CarryLocked(Outbox& out, MatchReferee::Work&& work);
    // After the lock: asks the settlement (or, without one, answers at once).
    void MoveCoins(CoinWork&& coins);
    void CoinsDone(const std::string& matchId, bool hold, const SettlementOutcome& outcome);

    // --- Between nodes (realtime_relay.cpp) ------------------------------------------------
    // A client of this node seated in a room of another; a client of another node seated in
    // a room of this one (a stand-in in this lobby, whose notices go to its own node).
    struct Away {
        std::string Node;
        RoomRules::Protocol::JoinRandomRequest Search;  // run here if that node turns it down
    };
    struct Hosted {
        std::string Node;
        RoomRules::ClientId HomeClient = 0;
    };
    // True when the request was the cluster's to handle (the client is away, or searches).
    bool RelayRequest(RoomRules::ClientId client, const RoomRules::Protocol::Request& request);
    void Unreachable(RoomRules::ClientId client, const RoomRules::Protocol::Request& request);
    void SearchAcrossNodes(RoomRules::ClientId client, const RoomRules::Protocol::JoinRandomRequest& search);
    RoomRules::Deliveries SearchHereLocked(RoomRules::ClientId client,
                                           const RoomRules::Protocol::JoinRandomRequest& search,
                                           std::vector<std::string>& offers);
    void FromNode(std::string message);
    void HostJoin(const std::string& node, RoomRules::ClientId homeClient, const RoomRules::Participant& who,
                  const std::string& room);
    void HostRequest(const std::string& node, RoomRules::ClientId homeClient, const std::string& request);
    void HostGone(const std::string& node, RoomRules::ClientId homeClient);
    void AwayNotice(RoomRules::ClientId client, const std::string& delivery);
    void AwayTurnedDown(RoomRules::ClientId client);
    void ReleaseHostedLocked(RoomRules::ClientId client);
    // Under the lock: a notice for a stand-in goes to its node.
    void RelayLocked(const RoomRules::Delivery& delivery);
    void RelayClosedLocked(RoomRules::ClientId client, bool onPurpose);
    void RelayTickLocked();

    std::shared_ptr<IRealtimeCluster> _cluster;
    std::map<RoomRules::ClientId, Away> _away;
    std::map<RoomRules::ClientId, Hosted> _hosted;
    std::map<std::pair<std::string, RoomRules::ClientId>, RoomRules::ClientId> _hostedFor;
    std::map<std::string, std::string> _offered;  // a room waiting for a second player -> its search
    std::set<std::string> _homed;                 // rooms made here, known to the cluster

    boost::asio::io_context& _ioc;
    RealtimeSettings _settings;
    RealtimeAccounts _accounts;
    boost::asio::steady_timer _expiry;
    boost::asio::steady_timer _clock;
    std::shared_ptr<IMatchSettlement> _settlement;

    mutable std::mutex _lock;
    RoomRules::Lobby _lobby;
    MatchReferee::RoomReferee _referee;  // over _lobby
    std::map<RoomRules::ClientId, std::weak_ptr<RealtimeSession>> _sessions;
    // Connections still waiting for their first message: told too when the server stops.
    std::map<RoomRules::ClientId, std::weak_ptr<RealtimeSession>> _unnamed;
    RoomRules::ClientId _lastId = 0;
    bool _stopped = false;
};

}  // namespace Server
