#include "platform/notifications/local_notifications.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/services/atomic_file.h"
#include "platform/services/log.h"

namespace Platform {

using nlohmann::json;

namespace {

std::int64_t ToUnixMillis(NotificationTime point) {
    return point.time_since_epoch().count();
}

NotificationTime FromUnixMillis(std::int64_t millis) {
    return NotificationTime(std::chrono::milliseconds(millis));
}

json ChannelToJson(const NotificationChannel& c) {
    return {{"id", c.Id},
            {"name", c.Name},
            {"description", c.Description},
            {"importance", static_cast<std::int32_t>(c.Importance)},
            {"canShowBadge", c.CanShowBadge},
            {"enableLights", c.EnableLights},
            {"enableVibration", c.EnableVibration},
            {"canBypassDnd", c.CanBypassDnd}};
}

NotificationChannel ChannelFromJson(const json& j) {
    NotificationChannel c;
    c.Id = j.at("id").get<std::string>();
    c.Name = j.value("name", "");
    c.Description = j.value("description", "");
    c.Importance = static_cast<NotificationImportance>(j.value("importance", 3));
    c.CanShowBadge = j.value("canShowBadge", false);
    c.EnableLights = j.value("enableLights", false);
    c.EnableVibration = j.value("enableVibration", false);
    c.CanBypassDnd = j.value("canBypassDnd", false);
    return c;
}

json NotificationToJson(const ScheduledNotification& n) {
    return {{"id", n.Id},
            {"title", n.Title},
            {"text", n.Text},
            {"channel", n.ChannelId},
            {"fireTimeUnixMs", ToUnixMillis(n.FireTime)}};
}

ScheduledNotification NotificationFromJson(const json& j) {
    ScheduledNotification n;
    n.Id = j.at("id").get<std::int32_t>();
    n.Title = j.value("title", "");
    n.Text = j.value("text", "");
    n.ChannelId = j.value("channel", "");
    n.FireTime = FromUnixMillis(j.at("fireTimeUnixMs").get<std::int64_t>());
    return n;
}

}  // namespace

FileLocalNotifications::FileLocalNotifications(std::filesystem::path file)
    : _file(std::move(file)) {
    if (!_file.empty()) Load();
}

void FileLocalNotifications::Load() {
    FileContents read = ReadDataFile(_file);
    if (read.missing) return;  // nothing scheduled yet
    if (!read.bytes) {
        LogWarning("Notifications: " + read.error + "; starting with none scheduled");
        return;
    }
    try {
        json doc = json::parse(*read.bytes);
        for (const auto& c : doc.at("channels")) _channels.push_back(ChannelFromJson(c));
        for (const auto& n : doc.at("scheduled")) _scheduled.push_back(NotificationFromJson(n));
        _lastId = doc.value("lastId", 0);
        for (const auto& n : _scheduled) _lastId = std::max(_lastId, n.Id);
    } catch (const std::exception& e) {
        // A damaged file must not stop the game; the next change writes a good one.
        LogWarning("Notifications file " + _file.string() + " is unreadable (" + e.what() +
                   "); starting with none scheduled");
        _channels.clear();
        _scheduled.clear();
    }
}

void FileLocalNotifications::Save() const {
    if (_file.empty()) return;
    json doc = {{"version", 1},
                {"lastId", _lastId},
                {"channels", json::array()},
                {"scheduled", json::array()}};
    for (const auto& c : _channels) doc["channels"].push_back(ChannelToJson(c));
    for (const auto& n : _scheduled) doc["scheduled"].push_back(NotificationToJson(n));
    std::string error = WriteFileAtomically(_file, doc.dump(2) + "\n");
    if (!error.empty()) LogWarning("Cannot write the notifications file: " + error);
}

void FileLocalNotifications::RegisterNotificationChannel(const NotificationChannel& channel) {
    auto it = std::find_if(_channels.begin(), _channels.end(),
                           [&](const NotificationChannel& c) { return c.Id == channel.Id; });
    if (it != _channels.end())
        *it = channel;
    else
        _channels.push_back(channel);
    Save();
}

std::int32_t FileLocalNotifications::SendNotification(const std::string& title,
                                                      const std::string& text,
                                                      NotificationTime fireTime,
                                                      const std::string& channelId) {
    const bool known = std::any_of(_channels.begin(), _channels.end(),
                                   [&](const NotificationChannel& c) { return c.Id == channelId; });
    if (!known) {
        LogWarning("Notification \"" + title + "\" refused: no channel \"" + channelId + "\"");
        return 0;
    }
    ScheduledNotification n{++_lastId, title, text, channelId, fireTime};
    _scheduled.push_back(n);
    Save();
    return n.Id;
}

void FileLocalNotifications::CancelAllNotifications() {
    _scheduled.clear();
    Save();
}

namespace {
std::shared_ptr<LocalNotifications>& ServiceSlot() {
    static std::shared_ptr<LocalNotifications> service;
    return service;
}
}  // namespace

void SetNotificationsDataFolder(const std::filesystem::path& dataDir) {
    ServiceSlot() = std::make_shared<FileLocalNotifications>(
        dataDir.empty() ? std::filesystem::path()
                        : dataDir / FileLocalNotifications::DEFAULT_FILE_NAME);
}

void SetLocalNotifications(std::shared_ptr<LocalNotifications> service) {
    ServiceSlot() = std::move(service);
}

LocalNotifications& LocalNotificationService() {
    auto& slot = ServiceSlot();
    if (!slot) slot = std::make_shared<FileLocalNotifications>();
    return *slot;
}

}  // namespace Platform
