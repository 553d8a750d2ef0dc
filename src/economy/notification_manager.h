#pragma once
// The daily reward reminder and push messaging set-up. On its first frame it checks push
// messaging's dependencies (logging an error unless they are available) and listens to its
// token and message notices, which need no action yet. When the app goes to the
// background it schedules "Your reward is ready!" for 24 hours after the last collection;
// when it comes back it cancels every scheduled notification. One persistent instance
// (Singleton). Main thread only.
#include <string>

#include "platform/engine/handle.h"
#include "platform/notifications/local_notifications.h"
#include "shell/date_time.h"
#include "shell/singleton.h"

class NotificationManager : public Singleton<NotificationManager> {
public:
    static constexpr const char* CHANNEL_ID = "simple_notification";
    static constexpr const char* CHANNEL_NAME = "Default Channel";
    static constexpr const char* CHANNEL_DESCRIPTION = "Generic notifications";
    static constexpr const char* REMINDER_TITLE = "Your reward is ready!";
    static constexpr const char* REMINDER_TEXT = "Daily Reward awaits you!";

    // A new persistent object "NotificationManager" holding the manager (the registered
    // one when it exists already).
    static Engine::Handle<NotificationManager> Create();

    // Registers the channel again, then schedules the notification on it. `date` is local
    // wall-clock time, like the daily reward's times; a time in the past is passed on as is.
    void ScheduleNotification(const std::string& title, const std::string& message, DateTime date);
    void CancelAllNotification();

    // The app's pause (true: to the background) and resume (false).
    void OnApplicationPause(bool paused);

    // Local wall-clock time to universal time, with the zone offset in force now.
    static Platform::NotificationTime LocalToUniversal(DateTime local);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    int _pauseToken = 0;
    int _tokenListener = 0;
    int _messageListener = 0;
};
