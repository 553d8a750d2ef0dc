#pragma once
// The process-wide game backend client. The program sets the client it talks through (the
// network client once the server exists); until then, and in tests that set nothing, every
// call goes to an InProcessBackend, so offline play and unit tests need no server.
// Main thread only.
#include <memory>

#include "platform/backend/backend_client.h"

namespace Platform {

// Replaces the current client; null goes back to a fresh in-process one.
void SetGameBackend(std::shared_ptr<BackendClient> client);
// The current client, made on first use.
BackendClient& GameBackend();
// The same client shared, for code that keeps it beyond one call.
std::shared_ptr<BackendClient> GameBackendPtr();

}  // namespace Platform
