/*
 * Converts between the system clock and DateTime by moving the origin between 1970 and year 1. Now
 * adds the zone offset to the same clock reading it was looked up for, so both belong to one
 * instant.
 */
#include "shell/date_time.h"

#include <algorithm>
#include <ctime>

DateTime DateTime::FromSystemClock(std::chrono::system_clock::time_point point) {
    auto sinceEpoch = std::chrono::duration_cast<TimeSpan>(point.time_since_epoch());
    return DateTime(UNIX_EPOCH_TICKS + sinceEpoch.count());
}

std::chrono::system_clock::time_point DateTime::ToSystemClock() const {
    using Clock = std::chrono::system_clock;
    // The clock's nanoseconds reach only about 292 years either side of 1970: clamp to them.
    constexpr auto lowest = std::chrono::duration_cast<TimeSpan>(Clock::duration::min());
    // The cast truncates toward zero, so both limits lie just inside the clock's range and
    // converting a clamped value back cannot overflow.
    constexpr auto highest = std::chrono::duration_cast<TimeSpan>(Clock::duration::max());
    const TimeSpan sinceEpoch = *this - DateTime(UNIX_EPOCH_TICKS);
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::clamp(sinceEpoch, lowest, highest)));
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
