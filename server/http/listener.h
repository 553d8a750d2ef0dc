#pragma once
// Accepts connections on one address and runs an HttpSession for each, on its own strand of
// the shared io_context. Stop() ends accepting and stops every session still open.
#include <memory>
#include <mutex>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "server/http/http_session.h"

namespace Server {

class Listener : public std::enable_shared_from_this<Listener> {
public:
    // Binds at once; throws boost::system::system_error when the address is taken.
    Listener(boost::asio::io_context& ioc, const boost::asio::ip::tcp::endpoint& endpoint,
             std::shared_ptr<const SessionContext> context);

    // The bound address (the real port when 0 was asked for).
    boost::asio::ip::tcp::endpoint LocalEndpoint() const;
    void Run();
    // Thread-safe; may be called from a signal handler's completion.
    void Stop();

private:
    void Accept();

    boost::asio::io_context& _ioc;
    boost::asio::ip::tcp::acceptor _acceptor;
    // Out of descriptors (or memory), accepting again at once would spin on the same error
    // while the connection waits in the backlog: wait a moment instead.
    boost::asio::steady_timer _retry;
    std::shared_ptr<const SessionContext> _context;
    std::mutex _lock;
    bool _stopped = false;
    std::vector<std::weak_ptr<HttpSession>> _sessions;
    std::size_t _pruneAt = 64;
};

}  // namespace Server
