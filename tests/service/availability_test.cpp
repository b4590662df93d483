// Availability from a device's reachability changes and the time the
// service watched.
#include <gtest/gtest.h>

#include "availability.h"

namespace talvod {
namespace {

// One second in the millisecond unit that ComputeAvailability works in, so a row's 100 * S is
// 100000 ms.
constexpr std::int64_t S = 1000; // one second in ms

// Every timeline belongs to the same MAC. Reboots defaults to 0; PercentAndSums passes 2 and 1 to
// check that the count is carried into the result and summed.
DeviceTimeline Timeline(std::vector<ReachChange> changes, int reboots = 0) {
    return DeviceTimeline{"02:54:56:00:00:01", std::move(changes), reboots};
}

// One row of the table: the reach changes in time order, the intervals the service watched, the
// window from..to, and the four figures expected over it.
struct Case {
    const char *what;
    std::vector<ReachChange> changes;
    std::vector<Interval> watched;
    std::int64_t from, to;
    std::int64_t reachable, unreachable, longest;
    int outages;
};

// Worked row, one outage inside a 100..200 s window: up 100-120 and 150-200 gives 70 s, down
// 120-150 gives 30 s, one outage. When first seen at 150 s, the time before 150 counts as neither.
// In the removed row, the Unknown span 120-140 is likewise counted as neither, which leaves 80 s
// reachable.
TEST(AvailabilityTest, CountsOnlyWatchedTimeAfterTheFirstChange) {
    using enum Reach;
    // Wider than every window, so in these rows only from..to bounds the time counted.
    const std::vector<Interval> always{{0, 1000 * S}};
    const Case cases[] = {
        {"reachable all along, known from before the window", {{0, Up}}, always, 100 * S, 200 * S, 100 * S, 0, 0, 0},
        {"one outage inside", {{0, Up}, {120 * S, Down}, {150 * S, Up}}, always, 100 * S, 200 * S, 70 * S, 30 * S,
         30 * S, 1},
        {"the window starts inside an outage", {{0, Up}, {50 * S, Down}, {130 * S, Up}}, always, 100 * S, 200 * S,
         70 * S, 30 * S, 30 * S, 1},
        {"the window ends inside an outage", {{0, Up}, {190 * S, Down}}, always, 100 * S, 200 * S, 90 * S, 10 * S,
         10 * S, 1},
        {"first seen inside the window", {{150 * S, Down}, {160 * S, Up}}, always, 100 * S, 200 * S, 40 * S, 10 * S,
         10 * S, 1},
        {"never seen", {}, always, 100 * S, 200 * S, 0, 0, 0, 0},
        {"two outages, the longer counts", {{0, Up}, {110 * S, Down}, {115 * S, Up}, {130 * S, Down}, {170 * S, Up}},
         always, 100 * S, 200 * S, 55 * S, 45 * S, 40 * S, 2},
        {"removed, then back", {{0, Up}, {120 * S, Unknown}, {140 * S, Up}}, always, 100 * S, 200 * S, 80 * S, 0, 0, 0},
        {"not watched while the service was stopped",
         {{0, Up}, {120 * S, Down}, {180 * S, Up}},
         {{0, 130 * S}, {170 * S, 1000 * S}},
         100 * S,
         200 * S,
         40 * S,
         20 * S,
         20 * S,
         1},
        {"an outage across a stop is one outage", {{0, Down}}, {{0, 130 * S}, {170 * S, 1000 * S}}, 100 * S, 200 * S,
         0, 60 * S, 60 * S, 1},
        {"an outage wholly in a stop is not seen", {{0, Up}, {135 * S, Down}, {160 * S, Up}},
         {{0, 130 * S}, {170 * S, 1000 * S}}, 100 * S, 200 * S, 60 * S, 0, 0, 0},
        {"changes after the window are ignored", {{0, Up}, {250 * S, Down}}, always, 100 * S, 200 * S, 100 * S, 0, 0,
         0},
    };
    // Each row is checked on all four figures, and every failure is labelled with the row's text.
    for (const Case &c : cases) {
        Availability a = ComputeAvailability(Timeline(c.changes), c.watched, c.from, c.to);
        EXPECT_EQ(a.reachable_ms, c.reachable) << c.what;
        EXPECT_EQ(a.unreachable_ms, c.unreachable) << c.what;
        EXPECT_EQ(a.longest_outage_ms, c.longest) << c.what;
        EXPECT_EQ(a.outages, c.outages) << c.what;
    }
}

// The device is up 100..150 s and down 150..200 s, so 50 s of 100 s watched gives 50.0. The fleet
// adds a second device up for the whole 100 s: 150 of 200 s is 75%. Outages sum 1+0, the longest
// is the larger 50 s, and reboots sum 2+1.
TEST(AvailabilityTest, PercentAndSums) {
    Availability device = ComputeAvailability(
        Timeline({{0, Reach::Up}, {150 * S, Reach::Down}}, 2), {{0, 1000 * S}}, 100 * S, 200 * S);
    EXPECT_EQ(device.reboots, 2);
    EXPECT_DOUBLE_EQ(*device.Percent(), 50.0);
    // A default Availability has watched nothing, so Percent returns no value rather than dividing
    // by zero.
    EXPECT_FALSE(Availability{}.Percent().has_value()) << "no watched time, no figure";

    Availability fleet;
    fleet.Add(device);
    fleet.Add(ComputeAvailability(Timeline({{0, Reach::Up}}, 1), {{0, 1000 * S}}, 100 * S, 200 * S));
    EXPECT_DOUBLE_EQ(*fleet.Percent(), 75.0);
    EXPECT_EQ(fleet.outages, 1);
    EXPECT_EQ(fleet.longest_outage_ms, 50 * S);
    EXPECT_EQ(fleet.reboots, 3);
}

} // namespace
} // namespace talvod
