// The job scheduler's pure parts: cron expressions and their next times in
// local time, the window, the waves' stages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "jobs/cron.h"
#include "jobs/plan.h"

namespace talvod {
namespace {

// Runs the test in a time zone of its choice.
class LocalZone {
public:
    // Remembers whether TZ was set and to what. had_ is needed to tell unset apart from set. tzset
    // makes mktime and the scheduler's local time follow the new zone.
    explicit LocalZone(const char *zone) {
        const char *old = std::getenv("TZ");
        if (old != nullptr) old_ = old;
        had_ = old != nullptr;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~LocalZone() {
        // Restores the old value, or unsets TZ if it had none, and calls tzset again so later
        // tests see the old zone.
        if (had_) setenv("TZ", old_.c_str(), 1); else unsetenv("TZ");
        tzset();
    }

private:
    std::string old_;
    bool had_ = false;
};

// Local wall time to ms since 1970. tm_isdst -1 lets mktime decide whether daylight saving applies
// on that date.
std::int64_t LocalMs(int year, int month, int day, int hour, int minute) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(mktime(&local)) * 1000;
}

// Worked rows: 5/20 matches minutes 5, 25 and 45, so after 9:30 comes 9:45. 9-17/4 matches hours
// 9, 13 and 17, so after 13:01 comes 17:00. With both day and weekday restricted, either one
// matches: 13 March 2030 is a Wednesday, and 17 March is the Sunday after the 14th. Berlin skips
// 02:00-03:00 on 31 March 2030, so the next 02:30 is on 1 April.
TEST(CronTest, NextTimes) {
    LocalZone zone("Europe/Berlin"); // with daylight saving time
    struct Case {
        const char *cron;
        std::int64_t after;
        std::int64_t next;
    };
    const Case cases[] = {
        {"0 2 * * *", LocalMs(2030, 3, 10, 1, 59), LocalMs(2030, 3, 10, 2, 0)},
        {"0 2 * * *", LocalMs(2030, 3, 10, 2, 0), LocalMs(2030, 3, 11, 2, 0)}, // strictly after
        {"*/15 * * * *", LocalMs(2030, 3, 10, 9, 1), LocalMs(2030, 3, 10, 9, 15)},
        {"5/20 * * * *", LocalMs(2030, 3, 10, 9, 30), LocalMs(2030, 3, 10, 9, 45)},
        {"0 9-17/4 * * *", LocalMs(2030, 3, 10, 13, 1), LocalMs(2030, 3, 10, 17, 0)},
        {"30 3 * * mon-fri", LocalMs(2030, 3, 8, 4, 0), LocalMs(2030, 3, 11, 3, 30)}, // Friday -> Monday
        {"0 0 1 jan *", LocalMs(2030, 3, 10, 0, 0), LocalMs(2031, 1, 1, 0, 0)},
        {"0 0 29 2 *", LocalMs(2030, 3, 1, 0, 0), LocalMs(2032, 2, 29, 0, 0)}, // the next leap day
        {"0 12 13 * 5", LocalMs(2030, 3, 10, 0, 0), LocalMs(2030, 3, 13, 12, 0)}, // day 13 or a Friday
        {"0 12 13 * 7", LocalMs(2030, 3, 14, 0, 0), LocalMs(2030, 3, 17, 12, 0)}, // 7 is Sunday
        {"30 2 * * *", LocalMs(2030, 3, 30, 3, 0), LocalMs(2030, 4, 1, 2, 30)}, // 02:30 does not exist on 31 March
    };
    for (const Case &c : cases) {
        std::string error;
        std::optional<CronSchedule> schedule = CronSchedule::Parse(c.cron, error);
        ASSERT_TRUE(schedule) << c.cron << ": " << error;
        EXPECT_EQ(schedule->NextAfter(c.after), std::optional<std::int64_t>(c.next)) << c.cron;
    }
    std::string error;
    // 30 February parses but never occurs, so NextAfter returns no time rather than searching
    // forever.
    EXPECT_EQ(CronSchedule::Parse("0 0 30 2 *", error)->NextAfter(LocalMs(2030, 1, 1, 0, 0)), std::nullopt);
}

// Each row must fail to parse, and the error must contain the row's text, naming the field or rule
// broken.
TEST(CronTest, MalformedExpressions) {
    struct Case {
        const char *cron;
        const char *message;
    };
    const Case cases[] = {
        {"", "has 0"},
        {"0 2 * *", "has 4"},
        {"0 2 * * * *", "has 6"},
        {"60 * * * *", "minute field \"60\" holds a value outside 0-59"},
        {"* 24 * * *", "hour field"},
        {"* * 0 * *", "day of the month field"},
        {"* * * 13 *", "month field"},
        {"* * * * 8", "day of the week field"},
        {"5-1 * * * *", "end comes before its start"},
        {"*/0 * * * *", "step"},
        {"1,,2 * * * *", "empty list item"},
        {"a * * * *", "no number"},
        {"* * * foo *", "month field"},
        {"1-2-3 * * * *", "more than two ends"},
    };
    for (const Case &c : cases) {
        std::string error;
        EXPECT_FALSE(CronSchedule::Parse(c.cron, error)) << c.cron;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.cron << ": " << error;
    }
}

// The window is half-open: open from 02:00 up to but not at 04:00. OpenUntil gives the closing
// time while open and nothing otherwise, and 00:00-24:00 closes at the next midnight. The rejected
// texts are reversed, empty, a one-digit hour, no end, hour 25 and minute 60.
TEST(WindowTest, OpenAndNextOpening) {
    LocalZone zone("Asia/Shanghai");
    std::string error;
    std::optional<Window> window = Window::Parse("02:00-04:00", error);
    ASSERT_TRUE(window) << error;
    EXPECT_EQ(window->Text(), "02:00-04:00");
    EXPECT_EQ(window->OpenUntil(LocalMs(2030, 3, 10, 1, 59)), std::nullopt);
    EXPECT_EQ(window->OpenUntil(LocalMs(2030, 3, 10, 2, 0)), LocalMs(2030, 3, 10, 4, 0));
    EXPECT_EQ(window->OpenUntil(LocalMs(2030, 3, 10, 4, 0)), std::nullopt) << "closed at its end";
    EXPECT_EQ(window->NextOpening(LocalMs(2030, 3, 10, 5, 0)), LocalMs(2030, 3, 11, 2, 0));
    EXPECT_EQ(window->NextOpening(LocalMs(2030, 3, 10, 1, 0)), LocalMs(2030, 3, 10, 2, 0));
    EXPECT_EQ(Window::Parse("00:00-24:00", error)->OpenUntil(LocalMs(2030, 3, 10, 23, 59)),
              LocalMs(2030, 3, 11, 0, 0));
    for (const char *bad : {"04:00-02:00", "02:00-02:00", "2:00-04:00", "02:00", "25:00-26:00", "02:60-03:00"}) {
        EXPECT_FALSE(Window::Parse(bad, error)) << bad;
    }
}

// StageOf gives each device its stage index. Shares are cumulative and rounded up: 10% of 20 is 2,
// so device 1 alone is stage 1, and 50% of 5 is 3. Counts are stage sizes: 2,3 over 7 gives two,
// then three, then the two left over. Over 3, 10% rounds up to 1, which the first stage has
// already reached, so that stage vanishes and 100% becomes stage 1.
TEST(WavesTest, StagesOfTheTarget) {
    struct Case {
        const char *waves;
        std::size_t count;
        std::vector<int> stages;
    };
    const Case cases[] = {
        {"1,10%,100%", 20, {0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
        {"1,10%,100%", 3, {0, 1, 1}},  // the first device already makes a tenth: no empty stage
        {"1,10%,100%", 1000, {}},      // filled in below: 1, then up to 100, then the rest
        {"1,10%,100%", 1, {0}},
        {"2,3", 7, {0, 0, 1, 1, 1, 2, 2}}, // counts; the rest makes a last stage
        {"50%,100%", 5, {0, 0, 0, 1, 1}},
        {"100%", 0, {}},
    };
    // Taken by copy so that the 1000-device row can fill in its stages: device 0 in stage 0, 1..99
    // in stage 1 (10% is 100), the rest in stage 2.
    for (Case c : cases) {
        if (c.count == 1000) {
            c.stages.assign(1000, 2);
            std::fill(c.stages.begin() + 1, c.stages.begin() + 100, 1);
            c.stages[0] = 0;
        }
        std::string error;
        std::optional<std::vector<WaveSize>> waves = ParseWaves(c.waves, error);
        ASSERT_TRUE(waves) << c.waves << ": " << error;
        EXPECT_EQ(StageOf(*waves, c.count), c.stages) << c.waves << " over " << c.count;
    }
    std::string error;
    // Rejected: empty, zero, over 100%, a shrinking share, text, an empty item and a negative
    // count.
    for (const char *bad : {"", "0", "101%", "10%,5%", "x", "1,,2", "-1"}) EXPECT_FALSE(ParseWaves(bad, error)) << bad;
}

} // namespace
} // namespace talvod
