#include "shell/date_time.h"

#include <ctime>

DateTime DateTime::FromSystemClock(std::chrono::system_clock::time_point point) {
    auto sinceEpoch = std::chrono::duration_cast<TimeSpan>(point.time_since_epoch());
    return DateTime(UNIX_EPOCH_TICKS + sinceEpoch.count());
}

std::chrono::system_clock::time_point DateTime::ToSystemClock() const {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            TimeSpan(_ticks - UNIX_EPOCH_TICKS)));
}

DateTime DateTime::UtcNow() {
    return FromSystemClock(std::chrono::system_clock::now());
}

DateTime DateTime::Now() {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_gmtoff already includes daylight saving time.
    return FromSystemClock(now) + std::chrono::seconds(local.tm_gmtoff);
}
