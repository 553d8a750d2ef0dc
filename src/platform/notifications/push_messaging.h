#pragma once
// Push messaging: an asynchronous check that the device has what the service needs, and
// the token and message notices. We run no push service, so the stand-in's check reports
// Available (tests can make it report another status) and no token or message ever arrives
// unless a test delivers one. Answers arrive on the main thread, like a real network's.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

enum class DependencyStatus : std::int32_t {
    Available = 0,
    UnavailableDisabled = 1,
    UnavailableInvalid = 2,
    UnavailableMissing = 3,
    UnavailablePermission = 4,
    UnavailableUpdateRequired = 5,
    UnavailableUpdating = 6,
    UnavailableOther = 7,
};

struct PushMessage {
    std::string From;
    std::string Title;
    std::string Body;
};

class PushMessaging {
public:
    using TokenListener = std::function<void(const std::string& token)>;
    using MessageListener = std::function<void(const PushMessage& message)>;

    virtual ~PushMessaging() = default;

    // The answer is posted to the main thread queue, never given inside the call.
    virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) = 0;

    // Listeners are called in the order of adding; tokens start at 1.
    int AddTokenReceived(TokenListener listener);
    int AddMessageReceived(MessageListener listener);
    void RemoveListener(int token);
    std::size_t ListenerCount() const { return _tokenListeners.size() + _messageListeners.size(); }

protected:
    void FireTokenReceived(const std::string& token) const;
    void FireMessageReceived(const PushMessage& message) const;

private:
    std::vector<std::pair<int, TokenListener>> _tokenListeners;
    std::vector<std::pair<int, MessageListener>> _messageListeners;
    int _nextToken = 1;
};

class LocalPushMessaging : public PushMessaging {
public:
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override;

    // What the check reports (Available unless set).
    DependencyStatus status = DependencyStatus::Available;
    // For tests: delivers a notice as the service would.
    void DeliverToken(const std::string& token) const { FireTokenReceived(token); }
    void DeliverMessage(const PushMessage& message) const { FireMessageReceived(message); }
};

// Replaces the process-wide service; null goes back to a fresh LocalPushMessaging.
void SetPushMessaging(std::shared_ptr<PushMessaging> service);
PushMessaging& PushMessagingService();

}  // namespace Platform
