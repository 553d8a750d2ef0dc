#include "economy/notification_manager.h"

#include <ctime>

#include "economy/daily_reward_panel.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/notifications/local_notifications.h"
#include "platform/notifications/push_messaging.h"
#include "platform/services/log.h"

Engine::Handle<NotificationManager> NotificationManager::Create() {
    if (auto existing = Instance()) return existing;
    return Engine::SceneObject::Create("NotificationManager")->AddComponent<NotificationManager>();
}

void NotificationManager::Awake() {
    Singleton<NotificationManager>::Awake();
    if (!IsInstance()) return;
    auto self = SelfAs<NotificationManager>();
    _pauseToken = Engine::Runtime::Current().AddPauseListener([self](bool paused) {
        if (self) self->OnApplicationPause(paused);
    });
}

void NotificationManager::Start() {
    if (!IsInstance()) return;
    auto& push = Platform::PushMessagingService();
    push.CheckAndFixDependenciesAsync([](Platform::DependencyStatus status) {
        if (status != Platform::DependencyStatus::Available)
            Platform::LogWarning("Error: Could not resolve all push messaging dependencies: " +
                                 std::to_string(static_cast<std::int32_t>(status)));
    });
    // Nothing to do with either notice yet; listening keeps the service's contract.
    _tokenListener = push.AddTokenReceived([](const std::string&) {});
    _messageListener = push.AddMessageReceived([](const Platform::PushMessage&) {});
}

void NotificationManager::OnDestroy() {
    if (_pauseToken && Engine::Runtime::Exists())
        Engine::Runtime::Current().RemovePauseListener(_pauseToken);
    auto& push = Platform::PushMessagingService();
    if (_tokenListener) push.RemoveListener(_tokenListener);
    if (_messageListener) push.RemoveListener(_messageListener);
}

void NotificationManager::OnApplicationPause(bool paused) {
    if (paused)
        ScheduleNotification(REMINDER_TITLE, REMINDER_TEXT,
                             DailyRewardPanel::LastRewardTime() + std::chrono::hours(24));
    else
        CancelAllNotification();
}

Platform::NotificationTime NotificationManager::LocalToUniversal(DateTime local) {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    // In ticks, not through the system clock: its nanoseconds cannot hold year 1. DateTime
    // arithmetic saturates, so no date handed in can overflow here.
    const TimeSpan sinceEpoch =
        (local - std::chrono::seconds(parts.tm_gmtoff)) - DateTime(DateTime::UNIX_EPOCH_TICKS);
    return Platform::NotificationTime(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch));
}

void NotificationManager::ScheduleNotification(const std::string& title, const std::string& message,
                                               DateTime date) {
    Platform::NotificationChannel channel;
    channel.Id = CHANNEL_ID;
    channel.Name = CHANNEL_NAME;
    channel.Description = CHANNEL_DESCRIPTION;
    channel.Importance = Platform::NotificationImportance::High;
    channel.CanShowBadge = false;
    channel.EnableLights = false;
    channel.EnableVibration = false;
    channel.CanBypassDnd = false;
    auto& notifications = Platform::LocalNotificationService();
    notifications.RegisterNotificationChannel(channel);
    notifications.SendNotification(title, message, LocalToUniversal(date), CHANNEL_ID);
}

void NotificationManager::CancelAllNotification() {
    Platform::LocalNotificationService().CancelAllNotifications();
}
