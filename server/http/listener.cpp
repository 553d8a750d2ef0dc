#include "server/http/listener.h"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

namespace Server {

namespace net = boost::asio;
using tcp = net::ip::tcp;

Listener::Listener(net::io_context& ioc, const tcp::endpoint& endpoint,
                   std::shared_ptr<const SessionContext> context)
    : _ioc(ioc),
      _acceptor(net::make_strand(ioc)),
      _retry(_acceptor.get_executor()),
      _context(std::move(context)) {
    _acceptor.open(endpoint.protocol());
    _acceptor.set_option(net::socket_base::reuse_address(true));
    _acceptor.bind(endpoint);
    _acceptor.listen(net::socket_base::max_listen_connections);
}

tcp::endpoint Listener::LocalEndpoint() const {
    return _acceptor.local_endpoint();
}

void Listener::Run() {
    net::post(_acceptor.get_executor(), [self = shared_from_this()] { self->Accept(); });
}

void Listener::Accept() {
    // Each connection gets its own strand, so its handlers never run at once.
    _acceptor.async_accept(
        net::make_strand(_ioc),
        [self = shared_from_this()](boost::system::error_code ec, tcp::socket socket) {
            if (ec == net::error::operation_aborted) return;
            std::lock_guard lock(self->_lock);
            if (self->_stopped) return;
            if (!ec) {
                ConnectionLimits::Place place;
                std::string refusal;
                if (self->_context->Connections) {
                    boost::system::error_code ignored;
                    const std::string address = socket.remote_endpoint(ignored).address().to_string();
                    place = self->_context->Connections->Admit(address, refusal);
                    if (!place) {
                        place = self->_context->Connections->AdmitRefusal();
                        if (!place) {
                            // Every refusal place is busy: no answer at all.
                            socket.close(ignored);
                            return self->Accept();
                        }
                    }
                }
                auto session = std::make_shared<HttpSession>(std::move(socket), self->_context, std::move(place),
                                                             std::move(refusal));
                // Pruned only when the list has doubled, so an accept costs O(1) on average.
                if (self->_sessions.size() >= self->_pruneAt) {
                    std::erase_if(self->_sessions, [](const auto& weak) { return weak.expired(); });
                    self->_pruneAt = std::max<std::size_t>(64, self->_sessions.size() * 2);
                }
                self->_sessions.push_back(session);
                session->Run();
            } else if (ec == net::error::no_descriptors ||
                       ec == boost::system::errc::too_many_files_open_in_system ||
                       ec == net::error::no_buffer_space || ec == net::error::no_memory) {
                self->_retry.expires_after(std::chrono::milliseconds(100));
                self->_retry.async_wait([self](boost::system::error_code waited) {
                    if (!waited) self->Accept();
                });
                return;
            }
            self->Accept();
        });
}

void Listener::Stop() {
    net::post(_acceptor.get_executor(), [self = shared_from_this()] {
        std::vector<std::weak_ptr<HttpSession>> sessions;
        {
            std::lock_guard lock(self->_lock);
            self->_stopped = true;
            sessions.swap(self->_sessions);
        }
        boost::system::error_code ignored;
        self->_retry.cancel();
        self->_acceptor.close(ignored);
        for (auto& weak : sessions)
            if (auto session = weak.lock()) session->Stop();
    });
}

}  // namespace Server
