#pragma once
// A date and time as a tick count: 100-nanosecond units since 00:00 of 1 January of year 1.
// Whether it is local or universal time is not kept; Now() gives local wall time (what the
// daily reward compares), UtcNow() universal time. Differences are TimeSpan durations, so
// std::chrono::duration_cast<std::chrono::days>(a - b) gives whole days truncated toward zero.
//
// The arithmetic saturates at the 64-bit limits instead of overflowing: a date read from a
// damaged store may hold any tick count, and the difference between two such dates must
// still be a (huge) answer, not undefined behaviour.
#include <chrono>
#include <compare>
#include <cstdint>
#include <limits>

using TimeSpan = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

namespace DateTimeArithmetic {
inline constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
inline constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t Add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? kMax : kMin;
    return sum;
}
constexpr std::int64_t Subtract(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) return b < 0 ? kMax : kMin;
    return difference;
}
}  // namespace DateTimeArithmetic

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

    constexpr DateTime operator+(TimeSpan span) const {
        return DateTime(DateTimeArithmetic::Add(_ticks, span.count()));
    }
    constexpr DateTime operator-(TimeSpan span) const {
        return DateTime(DateTimeArithmetic::Subtract(_ticks, span.count()));
    }
    constexpr TimeSpan operator-(DateTime other) const {
        return TimeSpan(DateTimeArithmetic::Subtract(_ticks, other._ticks));
    }
    constexpr auto operator<=>(const DateTime&) const = default;

private:
    std::int64_t _ticks = 0;
};
