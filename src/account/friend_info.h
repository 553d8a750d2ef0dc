#pragma once
// A friend as a friends list shows one: id, name, picture, whether they were challenged,
// whether they are online and when they were last seen. Plain accessors only.
#include <chrono>
#include <optional>
#include <string>

namespace Model {

class FriendInfo {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    explicit FriendInfo(std::string id) : _id(std::move(id)) {}

    const std::string& Id() const { return _id; }
    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    const std::string& ImageUrl() const { return _imageUrl; }
    void SetImageUrl(std::string url) { _imageUrl = std::move(url); }
    bool Challenged() const { return _challenged; }
    void SetChallenged(bool challenged) { _challenged = challenged; }
    bool Online() const { return _online; }
    void SetOnline(bool online) { _online = online; }
    const std::optional<TimePoint>& LastSeen() const { return _lastSeen; }
    void SetLastSeen(std::optional<TimePoint> lastSeen) { _lastSeen = lastSeen; }

private:
    std::string _id;
    std::string _name;
    std::string _imageUrl;
    bool _challenged = false;
    bool _online = false;
    std::optional<TimePoint> _lastSeen;
};

}  // namespace Model
