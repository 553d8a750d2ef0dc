#pragma once
// Watches internet reachability ten times a second and reports each change through the
// class-wide ConnectivityStateChanged event. Created on first use (Instance()) and alive for
// the rest of the run. Reachability comes from the process-wide probe of
// platform/services/reachability.h (Platform::SetReachability). Main thread only.
#include "shell/event.h"
#include "shell/singleton.h"

class ConnectivityManager : public AutoCreateSingleton<ConnectivityManager> {
public:
    static constexpr float CHECK_TIME_RATE = 0.1f;  // seconds between checks

    // Listeners get the new state. Fired only on a change; starting from false, the first
    // check fires true when online and nothing when offline.
    static inline Event<bool> ConnectivityStateChanged;

    // Whether the probe reports the internet reachable now (never blocks).
    static bool HasConnection();

    bool LastConnection() const { return _lastConnection; }
    // Setting the current value does nothing; a new value is stored, then fired.
    void SetLastConnection(bool value);
    void CheckInternetConnection();

protected:
    void Awake() override;

private:
    bool _lastConnection = false;
};
