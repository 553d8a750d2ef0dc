#pragma once
// A refereed room of the realtime service: its referee and its clock, touched on its strand
// alone, and (in a cluster) what goes into the room's record after each change.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "match_rules/referee/table_referee.h"

namespace Server {

// What the lobby strand knows of a seat, handed to the room strand with each request.
struct SeatRecord {
    std::string Token;  // empty for a stand-in: its player resumes on its own node
    std::uint64_t Requests = 0;
};

struct RoomView {
    std::string Options;  // written once: a refereed room's options do not change
    std::map<int, SeatRecord> Seats;  // by actor number
};

struct RoomHost {
    RoomHost(boost::asio::io_context& ioc, const MatchReferee::TableSetup& setup, std::string room)
        : Room(room), Strand(boost::asio::make_strand(ioc)), Clock(Strand), Table(setup, std::move(room)) {}
    const std::string Room;
    boost::asio::strand<boost::asio::io_context::executor_type> Strand;
    boost::asio::steady_timer Clock;
    std::optional<MatchReferee::Clock::time_point> ArmedFor;
    MatchReferee::TableReferee Table;

    // In a cluster: the room's options as the lobby strand wrote them (its own), the room's
    // last view and what was last saved of it (the room strand's).
    std::string LobbyOptions;
    RoomView View;
    std::string SavedMatch, SavedSeats;
    // The referee's answers, in order; each waits until the record that holds it is stored.
    struct Pending {
        MatchReferee::TableWork Work;
        bool Idle = false;
        std::function<void()> Done;
        bool Ready = true;
    };
    std::deque<Pending> Outbox;
    bool Fenced = false;  // another node took the room over: nothing more goes out from here
};

}  // namespace Server
