#include "shell/connectivity_manager.h"

#include "platform/services/reachability.h"

bool ConnectivityManager::HasConnection() {
    return Platform::CurrentReachability().IsReachable();
}

void ConnectivityManager::SetLastConnection(bool value) {
    if (_lastConnection == value) return;
    _lastConnection = value;
    ConnectivityStateChanged.Invoke(value);
}

void ConnectivityManager::CheckInternetConnection() {
    SetLastConnection(HasConnection());
}

void ConnectivityManager::Awake() {
    Singleton::Awake();
    if (!IsInstance()) return;
    // The first check runs in the engine's first invocation pass (the next frame), so code
    // that touches Instance() and then adds its listener still hears the first report.
    InvokeRepeating(
        "CheckInternetConnection", [this] { CheckInternetConnection(); }, 0.0f, CHECK_TIME_RATE);
}
