#pragma once
// A date and time as a tick count: 100-nanosecond units since 00:00 of 1 January of year 1.
// Whether it is local or universal time is not kept; Now() gives local wall time (what the
// daily reward compares), UtcNow() universal time. Differences are TimeSpan durations, so
// std::chrono::duration_cast<std::chrono::days>(a - b) gives whole days truncated toward zero.
#include <chrono>
#include <compare>
#include <cstdint>

using TimeSpan = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

class DateTime {
public:
    // Ticks from year 1 to the Unix epoch (1970-01-01 00:00).
    static constexpr std::int64_t UNIX_EPOCH_TICKS = 621'355'968'000'000'000;
    // 9999-12-31 23:59:59.9999999, the largest representable date.
    static constexpr std::int64_t MAX_TICKS = 3'155'378'975'999'999'999;

    constexpr DateTime() = default;
    constexpr explicit DateTime(std::int64_t ticks) : _ticks(ticks) {}

    static constexpr DateTime MinValue() { return DateTime(0); }
    static constexpr DateTime MaxValue() { return DateTime(MAX_TICKS); }
    static DateTime UtcNow();
    static DateTime Now();

    // The clock's time point read as universal time, and back.
    static DateTime FromSystemClock(std::chrono::system_clock::time_point point);
    std::chrono::system_clock::time_point ToSystemClock() const;

    constexpr std::int64_t Ticks() const { return _ticks; }

    constexpr DateTime operator+(TimeSpan span) const { return DateTime(_ticks + span.count()); }
    constexpr DateTime operator-(TimeSpan span) const { return DateTime(_ticks - span.count()); }
    constexpr TimeSpan operator-(DateTime other) const { return TimeSpan(_ticks - other._ticks); }
    constexpr auto operator<=>(const DateTime&) const = default;

private:
    std::int64_t _ticks = 0;
};
