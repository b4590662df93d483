/*
 * Reads the API's time texts into milliseconds since 1970 and writes them back as local ISO 8601
 * text. ParseTimeText picks one reader by the text's shape, "now", a relative "-N<unit>", a
 * calendar date or epoch seconds, and refuses anything that lands before 1970 or past kLastMs.
 * Calendar texts go through Calendar, which reads the fields with Digits, Take, Fraction and Zone,
 * then CalendarMs, which converts with timegm for a given zone and mktime for local time.
 */
#include "time_text.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace talvod {
namespace {

constexpr std::int64_t kSecond = 1000;
// Times past the year 9999 are refused, which also keeps every sum in range.
constexpr std::int64_t kLastMs = INT64_C(253402300799999);

// Reads exactly `digits` decimal digits at `at`.
bool Digits(std::string_view text, std::size_t &at, std::size_t digits, int &value) {
    // Fails without moving `at` when too few characters remain or one is not a digit; `value` may
    // be partly built then.
    if (at + digits > text.size()) return false;
    value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        char c = text[at + i];
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + (c - '0');
    }
    at += digits;
    return true;
}

bool Take(std::string_view text, std::size_t &at, char c) {
    if (at < text.size() && text[at] == c) {
        ++at;
        return true;
    }
    return false;
}

bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2000 is a leap year, 1900 is not.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// "-2h" and the like.
std::optional<std::int64_t> Relative(std::string_view text, std::int64_t now_ms) {
    // Between 1 and 10 digits sit between the "-" and the unit letter.
    if (text.size() < 3 || text.size() > 12 || text[0] != '-') return std::nullopt;
    std::string_view number = text.substr(1, text.size() - 2);
    if (!AllDigits(number)) return std::nullopt;
    std::int64_t unit = 0;
    switch (text.back()) {
    case 's': unit = kSecond; break;
    case 'm': unit = 60 * kSecond; break;
    case 'h': unit = 3600 * kSecond; break;
    case 'd': unit = 86400 * kSecond; break;
    case 'w': unit = 7 * 86400 * kSecond; break;
    default: return std::nullopt;
    }
    std::int64_t count = std::stoll(std::string(number));
    // Checking against kLastMs / unit keeps count * unit in range; "-2h" gives now_ms - 2 *
    // 3,600,000.
    if (count > kLastMs / unit) return std::nullopt;
    return now_ms - count * unit;
}

// "1714564800" or "1714564800.25".
std::optional<std::int64_t> EpochSeconds(std::string_view text) {
    std::size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    // At most 12 whole digits so the multiplication by 1000 cannot overflow; ".5" is refused for
    // its empty whole part.
    if (!AllDigits(whole) || whole.size() > 12) return std::nullopt;
    if (dot != std::string_view::npos && (!AllDigits(fraction) || fraction.size() > 9)) return std::nullopt;
    std::int64_t ms = std::stoll(std::string(whole)) * kSecond;
    int scale = 100;
    // Only the first three fraction digits count, truncated: "1.25" gives 1000 + 200 + 50 = 1250,
    // and "1.9999" gives 1999.
    for (std::size_t i = 0; i < fraction.size() && i < 3; ++i, scale /= 10) ms += (fraction[i] - '0') * scale;
    if (ms > kLastMs) return std::nullopt;
    return ms;
}

struct CalendarTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
    bool zoned = false;
    int offset_minutes = 0; // east of UTC
};

// Fractions of a second after the seconds: up to nine digits, the first three kept.
bool Fraction(std::string_view text, std::size_t &at, int &millis) {
    // No "." means no fraction and success; after a "." one to nine digits are required.
    if (!Take(text, at, '.')) return true;
    std::size_t start = at;
    int scale = 100;
    millis = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        if (at - start < 3) {
            millis += (text[at] - '0') * scale;
            scale /= 10;
        }
        ++at;
    }
    return at > start && at - start <= 9;
}

bool Zone(std::string_view text, std::size_t &at, CalendarTime &time) {
    // Text ending here carries no zone and is read as local time.
    if (at == text.size()) return true;
    if (Take(text, at, 'Z') || Take(text, at, 'z')) {
        time.zoned = true;
        return at == text.size();
    }
    int sign = text[at] == '+' ? 1 : text[at] == '-' ? -1 : 0;
    if (sign == 0) return false;
    ++at;
    int hours = 0, minutes = 0;
    if (!Digits(text, at, 2, hours)) return false;
    // The colon is optional, so "+0200" and "+02:00" both give 120 minutes.
    Take(text, at, ':');
    if (!Digits(text, at, 2, minutes)) return false;
    if (hours > 23 || minutes > 59 || at != text.size()) return false;
    time.zoned = true;
    time.offset_minutes = sign * (hours * 60 + minutes);
    return true;
}

std::optional<CalendarTime> Calendar(std::string_view text) {
    CalendarTime time;
    std::size_t at = 0;
    if (!Digits(text, at, 4, time.year) || !Take(text, at, '-') || !Digits(text, at, 2, time.month) ||
        !Take(text, at, '-') || !Digits(text, at, 2, time.day)) {
        return std::nullopt;
    }
    // The time of day is optional; seconds are optional after the minutes, and a fraction may
    // follow only the seconds.
    if (at < text.size() && (text[at] == 'T' || text[at] == 't' || text[at] == ' ')) {
        ++at;
        if (!Digits(text, at, 2, time.hour) || !Take(text, at, ':') || !Digits(text, at, 2, time.minute)) {
            return std::nullopt;
        }
        if (Take(text, at, ':') && (!Digits(text, at, 2, time.second) || !Fraction(text, at, time.millis))) {
            return std::nullopt;
        }
    }
    if (!Zone(text, at, time)) return std::nullopt;
    // Years before 1970 are refused here; a zone can still push a 1970 date before the epoch,
    // which CalendarMs refuses.
    if (time.year < 1970 || time.month < 1 || time.month > 12 || time.day < 1 ||
        time.day > DaysInMonth(time.year, time.month) || time.hour > 23 || time.minute > 59 || time.second > 59) {
        return std::nullopt;
    }
    return time;
}

std::optional<std::int64_t> CalendarMs(const CalendarTime &time) {
    std::tm parts{};
    parts.tm_year = time.year - 1900;
    parts.tm_mon = time.month - 1;
    parts.tm_mday = time.day;
    parts.tm_hour = time.hour;
    parts.tm_min = time.minute;
    parts.tm_sec = time.second;
    std::time_t seconds;
    if (time.zoned) {
        // The offset is east of UTC, so 14:00+02:00 is 12:00 UTC: timegm reads the fields as UTC
        // and 120 * 60 seconds come off.
        seconds = timegm(&parts) - static_cast<std::time_t>(time.offset_minutes) * 60;
    } else {
        // -1 lets mktime decide whether daylight saving applies to the given local date.
        parts.tm_isdst = -1;
        seconds = std::mktime(&parts);
        if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
    }
    if (seconds < 0) return std::nullopt;
    std::int64_t ms = static_cast<std::int64_t>(seconds) * kSecond + time.millis;
    if (ms > kLastMs) return std::nullopt;
    return ms;
}

} // namespace

std::optional<std::int64_t> ParseTimeText(std::string_view text, std::int64_t now_ms, std::string &error) {
    std::optional<std::int64_t> ms;
    if (text == "now") {
        ms = now_ms;
    } else if (!text.empty() && text[0] == '-') {
        ms = Relative(text, now_ms);
    } else if (text.size() > 4 && text[4] == '-') {
        if (std::optional<CalendarTime> calendar = Calendar(text)) ms = CalendarMs(*calendar);
    } else {
        ms = EpochSeconds(text);
    }
    // Catches negative results as well, such as a relative time reaching back past 1970.
    if (!ms || *ms < 0) {
        std::string shown(text.substr(0, 40));
        error = "\"" + shown + (text.size() > 40 ? "..." : "") +
                "\" is no time (give 2024-05-01T14:00:00Z, 2024-05-01 14:00 in local time, seconds since "
                "1970, now, or a time back from now such as -2h or -7d)";
        return std::nullopt;
    }
    return ms;
}

std::string FormatTime(std::int64_t ms) {
    std::time_t seconds = static_cast<std::time_t>(ms / kSecond);
    std::tm parts{};
    // Converts in the process's local zone; tm_gmtoff gives its offset, written as ±HH:MM, so 1500
    // ms in UTC reads "1970-01-01T00:00:01.500+00:00".
    localtime_r(&seconds, &parts);
    long offset = parts.tm_gmtoff / 60;
    char sign = offset < 0 ? '-' : '+';
    if (offset < 0) offset = -offset;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  static_cast<int>(ms % kSecond), sign, offset / 60, offset % 60);
    return text;
}

} // namespace talvod
