#pragma once
// Local notifications: a channel to post on, notifications scheduled at a time, cancelling
// all of them. The phone's notification service does this for real; on the desktop the
// stand-in keeps what is scheduled in a JSON file in the data folder, so a check (or a
// test) can list exactly what the game asked for. The program names the folder with
// SetNotificationsDataFolder; before that the stand-in keeps its list in memory only.
// Main thread only.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

// Universal time in whole milliseconds: wide enough for any date a caller may pass, even
// the far past of a reminder for a reward never collected.
using NotificationTime = std::chrono::sys_time<std::chrono::milliseconds>;

// The platform's importance scale.
enum class NotificationImportance : std::int32_t { None = 0, Low = 2, Default = 3, High = 4 };

struct NotificationChannel {
    std::string Id;
    std::string Name;
    std::string Description;
    NotificationImportance Importance = NotificationImportance::Default;
    bool CanShowBadge = false;
    bool EnableLights = false;
    bool EnableVibration = false;
    bool CanBypassDnd = false;
};

struct ScheduledNotification {
    std::int32_t Id = 0;  // handed out by SendNotification, from 1
    std::string Title;
    std::string Text;
    std::string ChannelId;
    NotificationTime FireTime;
};

class LocalNotifications {
public:
    virtual ~LocalNotifications() = default;
    // Registering an id again replaces the channel's settings.
    virtual void RegisterNotificationChannel(const NotificationChannel& channel) = 0;
    // Schedules a notification on a channel and returns its id. A fire time in the past is
    // kept as given (the platform shows it at once). An unknown channel is refused with 0.
    virtual std::int32_t SendNotification(const std::string& title, const std::string& text,
                                          NotificationTime fireTime,
                                          const std::string& channelId) = 0;
    virtual void CancelAllNotifications() = 0;

    virtual std::vector<NotificationChannel> Channels() const = 0;
    virtual std::vector<ScheduledNotification> Scheduled() const = 0;
};

// The desktop stand-in. With a file, every change is written to it at once (atomically)
// and an existing file is read back on construction; without one it lives in memory.
class FileLocalNotifications : public LocalNotifications {
public:
    static constexpr char DEFAULT_FILE_NAME[] = "notifications.json";

    explicit FileLocalNotifications(std::filesystem::path file = {});

    void RegisterNotificationChannel(const NotificationChannel& channel) override;
    std::int32_t SendNotification(const std::string& title, const std::string& text,
                                  NotificationTime fireTime, const std::string& channelId) override;
    void CancelAllNotifications() override;
    std::vector<NotificationChannel> Channels() const override { return _channels; }
    std::vector<ScheduledNotification> Scheduled() const override { return _scheduled; }

    const std::filesystem::path& File() const { return _file; }

private:
    void Load();
    void Save() const;

    std::filesystem::path _file;
    std::vector<NotificationChannel> _channels;
    std::vector<ScheduledNotification> _scheduled;
    std::int32_t _lastId = 0;
};

// Makes the process-wide stand-in keep its file in this folder (what was scheduled before
// in memory is dropped). An empty path goes back to memory only.
void SetNotificationsDataFolder(const std::filesystem::path& dataDir);
// Replaces the process-wide service; null goes back to a fresh in-memory stand-in.
void SetLocalNotifications(std::shared_ptr<LocalNotifications> service);
LocalNotifications& LocalNotificationService();

}  // namespace Platform
