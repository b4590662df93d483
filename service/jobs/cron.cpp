/*
 * Parses five-field cron expressions into bitsets of allowed minutes, hours, days of the month,
 * months and weekdays, and finds the next matching minute in local time. Each field is split into
 * comma items, each item into a range or "*" with an optional "/step", and every value an item
 * names is set. If either day field is a literal "*", both must match, otherwise either is enough.
 * NextAfter walks local time forward with mktime, skipping whole months, days and hours before
 * single minutes.
 */
#include "jobs/cron.h"

#include <cctype>
#include <ctime>
#include <sstream>
#include <vector>

namespace talvod {
namespace {

struct FieldRule {
    const char *name;
    int low;
    int high;
    // The name at index i stands for low + i, so "mar" is 3 and "sun" is 0.
    const char *const *names; // three-letter names counting from `low`, or null
};

constexpr const char *kMonthNames[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                       "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr const char *kDayNames[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

// The day of the week runs to 7 so that 7 can name Sunday; Parse folds it into 0.
constexpr FieldRule kFields[] = {
    {"minute", 0, 59, nullptr},      {"hour", 0, 23, nullptr}, {"day of the month", 1, 31, nullptr},
    {"month", 1, 12, kMonthNames},   {"day of the week", 0, 7, kDayNames},
};

std::vector<std::string> Split(const std::string &text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    // getline yields no part after a trailing separator, so it is added here; "1,2," thus ends in
    // an empty item that ParseField rejects.
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

std::optional<int> Number(const std::string &text, const FieldRule &rule) {
    // More than three characters is never a valid number or name, which also keeps the value
    // small.
    if (text.empty() || text.size() > 3) return std::nullopt;
    // Names are tried only for fields that have them and only when the text does not start with a
    // digit; case is ignored.
    if (rule.names != nullptr && text.size() == 3 && !std::isdigit(static_cast<unsigned char>(text[0]))) {
        std::string lower;
        for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        int count = rule.names == kMonthNames ? 12 : 7;
        for (int i = 0; i < count; ++i) {
            if (lower == rule.names[i]) return rule.low + i;
        }
        return std::nullopt;
    }
    int value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // Checked against the rule passed in; a step comes with a rule of 1 to the field's high.
    if (value < rule.low || value > rule.high) return std::nullopt;
    return value;
}

// Sets the values one field names; false with `error` when it is malformed.
bool ParseField(const std::string &text, const FieldRule &rule, std::vector<bool> &values, std::string &error) {
    auto bad = [&](const std::string &why) {
        error = "the " + std::string(rule.name) + " field \"" + text + "\" " + why;
        return false;
    };
    for (const std::string &item : Split(text, ',')) {
        if (item.empty()) return bad("has an empty list item");
        std::vector<std::string> stepped = Split(item, '/');
        if (stepped.size() > 2) return bad("has more than one step");
        int step = 1;
        if (stepped.size() == 2) {
            std::optional<int> parsed = Number(stepped[1], FieldRule{rule.name, 1, rule.high, nullptr});
            if (!parsed) return bad("has a step that is no number from 1 to " + std::to_string(rule.high));
            step = *parsed;
        }
        int first = rule.low, last = rule.high;
        if (stepped[0] != "*") {
            std::vector<std::string> range = Split(stepped[0], '-');
            if (range.size() > 2) return bad("has a range with more than two ends");
            std::optional<int> from = Number(range[0], rule);
            std::optional<int> to = range.size() == 2 ? Number(range[1], rule) : from;
            if (!from || !to) {
                return bad("holds a value outside " + std::to_string(rule.low) + "-" + std::to_string(rule.high) +
                           " or no number");
            }
            if (*to < *from) return bad("has a range whose end comes before its start");
            first = *from;
            // A plain value names only itself; a range, with or without a step, ends at the
            // range's end. Example for minutes: "10-20/5" sets 10, 15 and 20.
            last = range.size() == 2 || stepped.size() == 2 ? *to : *from;
            // For minutes, "5/15" sets 5, 20, 35 and 50.
            if (stepped.size() == 2 && range.size() == 1) last = rule.high; // "5/15": from 5 on
        }
        // The step is at least 1, so the loop always ends.
        for (int value = first; value <= last; value += step) values[static_cast<std::size_t>(value)] = true;
    }
    return true;
}

} // namespace

std::optional<CronSchedule> CronSchedule::Parse(const std::string &text, std::string &error) {
    std::istringstream in(text);
    std::vector<std::string> fields;
    // Splits on any whitespace, so runs of spaces or tabs between fields are accepted.
    for (std::string field; in >> field;) fields.push_back(field);
    if (fields.size() != 5) {
        error = "a cron expression has five fields (minute hour day-of-month month day-of-week), \"" + text +
                "\" has " + std::to_string(fields.size());
        return std::nullopt;
    }
    CronSchedule schedule;
    for (std::size_t i = 0; i < 5; ++i) {
        // Indexed by value, hence high + 1 slots; slot 0 of day and month stays unset because
        // their low is 1.
        std::vector<bool> values(static_cast<std::size_t>(kFields[i].high) + 1, false);
        if (!ParseField(fields[i], kFields[i], values, error)) return std::nullopt;
        for (std::size_t v = 0; v < values.size(); ++v) {
            if (!values[v]) continue;
            switch (i) {
            case 0: schedule.minutes_.set(v); break;
            case 1: schedule.hours_.set(v); break;
            case 2: schedule.days_.set(v); break;
            case 3: schedule.months_.set(v); break;
            default: schedule.weekdays_.set(v % 7); break; // 7 is Sunday too
            }
        }
    }
    schedule.any_day_ = fields[2] == "*";
    schedule.any_weekday_ = fields[4] == "*";
    return schedule;
}

bool CronSchedule::Matches(int minute, int hour, int day, int month, int weekday) const {
    return minutes_[static_cast<std::size_t>(minute)] && hours_[static_cast<std::size_t>(hour)] &&
           months_[static_cast<std::size_t>(month)] && DayMatches(day, weekday);
}

bool CronSchedule::DayMatches(int day, int weekday) const {
    bool day_ok = days_[static_cast<std::size_t>(day)];
    bool weekday_ok = weekdays_[static_cast<std::size_t>(weekday)];
    // The "*" side has a full bitset, so requiring both comes down to the other field.
    if (any_day_ || any_weekday_) return day_ok && weekday_ok;
    return day_ok || weekday_ok;
}

std::optional<std::int64_t> CronSchedule::NextAfter(std::int64_t after_ms) const {
    // Division truncates toward zero, so a negative time with a fraction steps down one second to
    // round toward earlier time.
    std::time_t t = static_cast<std::time_t>(after_ms / 1000);
    if (after_ms < 0 && after_ms % 1000 != 0) --t;
    std::tm local{};
    localtime_r(&t, &local);
    // Starts at the first whole minute after `after_ms`: 10:07:30 and 10:07:00 both give 10:08:00.
    local.tm_sec = 0;
    local.tm_min += 1;
    local.tm_isdst = -1;
    // Looks at most about five years ahead, so a schedule that never occurs, such as day 30 of
    // February, ends in nullopt instead of looping forever.
    std::time_t limit = t + 5 * 366 * 86400LL;
    // Skips whole months, days and hours that cannot match, then minutes.
    for (;;) {
        // mktime normalizes overflowing fields, so month 13 or day 32 rolls into the next year or
        // month, and tm_isdst of -1 lets it pick daylight saving for the new date.
        std::time_t candidate = mktime(&local);
        if (candidate == static_cast<std::time_t>(-1) || candidate > limit) return std::nullopt;
        // Refreshes every field, tm_wday included, from the normalized time.
        localtime_r(&candidate, &local);
        if (!months_[static_cast<std::size_t>(local.tm_mon + 1)]) {
            local.tm_mon += 1;
            local.tm_mday = 1;
            local.tm_hour = 0;
            local.tm_min = 0;
        } else if (!DayMatches(local.tm_mday, local.tm_wday)) {
            local.tm_mday += 1;
            local.tm_hour = 0;
            local.tm_min = 0;
        } else if (!hours_[static_cast<std::size_t>(local.tm_hour)]) {
            local.tm_hour += 1;
            local.tm_min = 0;
        } else if (!minutes_[static_cast<std::size_t>(local.tm_min)]) {
            local.tm_min += 1;
        } else {
            // In milliseconds, on a whole minute.
            return static_cast<std::int64_t>(candidate) * 1000;
        }
        local.tm_isdst = -1;
    }
}

} // namespace talvod
