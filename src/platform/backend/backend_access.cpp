#include "platform/backend/backend_access.h"

#include "platform/backend/in_process_backend.h"

namespace Platform {
namespace {

std::shared_ptr<BackendClient>& Current() {
    static std::shared_ptr<BackendClient> client;
    return client;
}

}  // namespace

void SetGameBackend(std::shared_ptr<BackendClient> client) {
    Current() = std::move(client);
}

std::shared_ptr<BackendClient> GameBackendPtr() {
    auto& client = Current();
    if (!client) client = std::make_shared<InProcessBackend>();
    return client;
}

BackendClient& GameBackend() {
    return *GameBackendPtr();
}

}  // namespace Platform
