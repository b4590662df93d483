// Five-field cron expressions ("minute hour day-of-month month day-of-week")
// in the service's local time zone, as crontab(5) writes them: numbers,
// "*", ranges "a-b", steps "*/n" and "a-b/n", lists "a,b", month and day
// names (jan, mon), and Sunday as 0 or 7. When both the day of the month
// and the day of the week are restricted, a day matching either counts.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>

namespace talvod {

class CronSchedule {
public:
    // The schedule of `text`, or nothing with `error` saying what is wrong.
    static std::optional<CronSchedule> Parse(const std::string &text, std::string &error);

    // The first matching minute strictly after `after_ms` (milliseconds since
    // 1970, read in local time), or nothing when none comes within 5 years.
    std::optional<std::int64_t> NextAfter(std::int64_t after_ms) const;

    // Whether this local time matches (month 1..12, weekday 0..6 from Sunday).
    bool Matches(int minute, int hour, int day, int month, int weekday) const;

private:
    bool DayMatches(int day, int weekday) const;

    std::bitset<60> minutes_;
    std::bitset<24> hours_;
    std::bitset<32> days_;    // 1..31
    std::bitset<13> months_;  // 1..12
    std::bitset<8> weekdays_; // 0..6, Sunday 0
    bool any_day_ = true;
    bool any_weekday_ = true;
};

} // namespace talvod
