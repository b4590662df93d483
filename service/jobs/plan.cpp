/*
 * Parses and evaluates a daily local-time window and the wave list that splits a job's target into
 * stages. Window::Parse turns "HH:MM-HH:MM" into minutes after midnight; OpenUntil and NextOpening
 * place those minutes on the local day of a millisecond time through localtime_r and mktime, so
 * they follow the local clock. ParseWaves reads comma-separated counts and cumulative percentages,
 * WavesText writes them back, and StageOf gives each device index a stage number from them.
 */
#include "jobs/plan.h"

#include <cstdio>
#include <ctime>
#include <sstream>

namespace talvod {
namespace {

std::optional<int> ClockMinute(const std::string &text) {
    int hour = 0, minute = 0;
    char tail = 0;
    // The size must be exactly five and sscanf must fill exactly two fields: "2:300" reads 2, ':',
    // 30 and then fills tail with "0", returning 3, and is refused.
    if (text.size() != 5 || std::sscanf(text.c_str(), "%2d:%2d%c", &hour, &minute, &tail) != 2) return std::nullopt;
    // 24:00 is accepted only as 1440, so a window can end at midnight.
    if (text[2] != ':' || hour < 0 || hour > 24 || minute < 0 || minute > 59 || (hour == 24 && minute != 0)) {
        return std::nullopt;
    }
    return hour * 60 + minute;
}

// Local midnight of the day of `ms`, and `minutes` after it (DST-safe via mktime).
std::int64_t LocalDayMinute(std::int64_t ms, int day_offset, int minutes) {
    std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&t, &local);
    // mktime normalises overflow: a day offset past the month's end moves into the next month, and
    // hour 24 becomes the next day's midnight.
    local.tm_mday += day_offset;
    local.tm_hour = minutes / 60;
    local.tm_min = minutes % 60;
    local.tm_sec = 0;
    // -1 lets mktime work out whether daylight saving applies on the new date.
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(mktime(&local)) * 1000;
}

} // namespace

std::optional<Window> Window::Parse(const std::string &text, std::string &error) {
    std::size_t dash = text.find('-');
    std::optional<int> start = dash == std::string::npos ? std::nullopt : ClockMinute(text.substr(0, dash));
    std::optional<int> end = dash == std::string::npos ? std::nullopt : ClockMinute(text.substr(dash + 1));
    if (!start || !end) {
        error = "the window \"" + text + "\" is no HH:MM-HH:MM (for example 02:00-04:00)";
        return std::nullopt;
    }
    // An equal or earlier end is refused, so "10:00-10:00" and windows across midnight such as
    // "22:00-02:00" fail.
    if (*end <= *start) {
        error = "the window \"" + text + "\" ends before it starts";
        return std::nullopt;
    }
    return Window{*start, *end};
}

std::string Window::Text() const {
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d-%02d:%02d", start_minute / 60, start_minute % 60, end_minute / 60,
                  end_minute % 60);
    return text;
}

std::optional<std::int64_t> Window::OpenUntil(std::int64_t now_ms) const {
    std::int64_t opens = LocalDayMinute(now_ms, 0, start_minute);
    std::int64_t closes = LocalDayMinute(now_ms, 0, end_minute);
    // Half-open: at exactly the end minute the window counts as closed.
    if (now_ms >= opens && now_ms < closes) return closes;
    return std::nullopt;
}

std::int64_t Window::NextOpening(std::int64_t now_ms) const {
    if (OpenUntil(now_ms)) return now_ms;
    std::int64_t today = LocalDayMinute(now_ms, 0, start_minute);
    // For 02:00-04:00: at 01:00 this returns today's 02:00; at 05:00 today's opening has passed,
    // so tomorrow's 02:00.
    return today > now_ms ? today : LocalDayMinute(now_ms, 1, start_minute);
}

std::optional<std::vector<WaveSize>> ParseWaves(const std::string &text, std::string &error) {
    std::vector<WaveSize> waves;
    std::istringstream in(text);
    std::string item;
    int last_percent = 0;
    // An empty text yields no items and fails below; an empty middle item as in "1,,2" fails as no
    // number.
    while (std::getline(in, item, ',')) {
        WaveSize wave;
        wave.percent = !item.empty() && item.back() == '%';
        std::string digits = wave.percent ? item.substr(0, item.size() - 1) : item;
        // At most six digits keeps stoi well inside int range, so it cannot throw here.
        bool number = !digits.empty() && digits.size() <= 6 &&
                      digits.find_first_not_of("0123456789") == std::string::npos;
        wave.value = number ? std::stoi(digits) : 0;
        if (!number || wave.value < 1 || (wave.percent && wave.value > 100)) {
            error = "the wave \"" + item + "\" is no count from 1 or percentage from 1% to 100%";
            return std::nullopt;
        }
        // Only percentages are compared; counts between them leave last_percent as it was, so
        // "10%,5,20%" passes.
        if (wave.percent && wave.value <= last_percent) {
            error = "the wave percentages grow from stage to stage (they count the share done so far)";
            return std::nullopt;
        }
        if (wave.percent) last_percent = wave.value;
        waves.push_back(wave);
    }
    if (waves.empty()) {
        error = "give the waves as counts or percentages, for example 1,10%,100%";
        return std::nullopt;
    }
    return waves;
}

std::string WavesText(const std::vector<WaveSize> &waves) {
    std::string text;
    for (const WaveSize &wave : waves) {
        text += (text.empty() ? "" : ",") + std::to_string(wave.value) + (wave.percent ? "%" : "");
    }
    return text;
}

std::vector<int> StageOf(const std::vector<WaveSize> &waves, std::size_t count) {
    std::vector<int> stages(count, 0);
    std::size_t placed = 0;
    int stage = 0;
    for (const WaveSize &wave : waves) {
        if (placed >= count) break;
        // For 25 devices and 1,10%,100%: the count gives index 0 stage 0; 10% rounds 2.5 up to 3,
        // giving indices 1-2 stage 1; 100% gives indices 3-24 stage 2.
        std::size_t upto = wave.percent ? (count * static_cast<std::size_t>(wave.value) + 99) / 100
                                        : placed + static_cast<std::size_t>(wave.value);
        // For 5 devices, 10% rounds up to 1, already placed, so it is skipped without using a
        // stage number.
        if (upto <= placed) continue; // a share already reached makes no empty stage
        upto = std::min(upto, count);
        for (; placed < upto; ++placed) stages[placed] = stage;
        ++stage;
    }
    // Waves that stop short, such as "1,2" for 10 devices, leave indices 3-9 in stage 2.
    for (; placed < count; ++placed) stages[placed] = stage; // the rest: one last stage
    return stages;
}

} // namespace talvod
