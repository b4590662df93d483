// A job's maintenance window and waves: when its devices may start, and how
// its target is split into stages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace talvod {

// A daily window "HH:MM-HH:MM" in local time; the end comes after the start
// on the same day.
struct Window {
    int start_minute = 0; // minutes after midnight
    int end_minute = 0;

    static std::optional<Window> Parse(const std::string &text, std::string &error);
    std::string Text() const;
    // The end of the window open at `now_ms`, or nothing when it is closed then.
    std::optional<std::int64_t> OpenUntil(std::int64_t now_ms) const;
    // When it next opens at or after `now_ms` (`now_ms` itself while it is open).
    std::int64_t NextOpening(std::int64_t now_ms) const;
};

// One stage's size: a count of devices, or a share of the whole target.
struct WaveSize {
    bool percent = false;
    int value = 0;
};

// "1,10%,100%": each item a count or a percentage of the target; a
// percentage is cumulative (10% then 100%: up to a tenth, then the rest).
std::optional<std::vector<WaveSize>> ParseWaves(const std::string &text, std::string &error);
std::string WavesText(const std::vector<WaveSize> &waves);

// The stage (0, 1, ...) of each of `count` devices in target order. Counts
// take that many more devices; percentages take the stage up to that share
// of the target (rounded up); what is left after the last item makes one
// last stage.
std::vector<int> StageOf(const std::vector<WaveSize> &waves, std::size_t count);

} // namespace talvod
