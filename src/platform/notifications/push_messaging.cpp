/*
 * Keeps the listeners for push tokens and messages, calls them in order of adding, and holds the
 * process-wide service. Both kinds draw their tokens from one counter, so RemoveListener can
 * search both lists without hitting a wrong entry. The dependency check answers through the
 * main-thread queue, while the fire methods call listeners directly.
 */
#include "platform/notifications/push_messaging.h"

#include <algorithm>

#include "platform/services/main_thread_queue.h"

namespace Platform {

int PushMessaging::AddTokenReceived(TokenListener listener) {
    const int token = _nextToken++;
    _tokenListeners.emplace_back(token, std::move(listener));
    return token;
}

int PushMessaging::AddMessageReceived(MessageListener listener) {
    const int token = _nextToken++;
    _messageListeners.emplace_back(token, std::move(listener));
    return token;
}

void PushMessaging::RemoveListener(int token) {
    std::erase_if(_tokenListeners, [token](const auto& entry) { return entry.first == token; });
    std::erase_if(_messageListeners, [token](const auto& entry) { return entry.first == token; });
}

void PushMessaging::FireTokenReceived(const std::string& token) const {
    // Working on a copy also means a listener removed by an earlier one still hears this notice,
    // and one added meanwhile waits for the next.
    auto snapshot = _tokenListeners;  // a listener may remove itself
    for (const auto& [id, listener] : snapshot)
        if (listener) listener(token);
}

void PushMessaging::FireMessageReceived(const PushMessage& message) const {
    auto snapshot = _messageListeners;
    for (const auto& [id, listener] : snapshot)
        if (listener) listener(message);
}

void LocalPushMessaging::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
    // Read now, so changing status before the queue drains does not alter this answer.
    const DependencyStatus answer = status;
    MainThread().Post([done = std::move(done), answer] {
        if (done) done(answer);
    });
}

namespace {
std::shared_ptr<PushMessaging>& ServiceSlot() {
    static std::shared_ptr<PushMessaging> service;
    return service;
}
}  // namespace

void SetPushMessaging(std::shared_ptr<PushMessaging> service) {
    ServiceSlot() = std::move(service);
}

PushMessaging& PushMessagingService() {
    auto& slot = ServiceSlot();
    // Created on first use, and again after a null service emptied the slot.
    if (!slot) slot = std::make_shared<LocalPushMessaging>();
    return *slot;
}

}  // namespace Platform
