// Availability of devices over a window: the time they were reachable and
// unreachable while the service watched, their outages and reboots.
// Unreachable is the library's offline and unknown states; standby counts
// as reachable (a receiver that sleeps on purpose is not out). Time before a
// device was first seen, after it was removed, and while no service watched
// counts neither way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history_reader.h"
#include "history_types.h"

namespace talvod {

struct Availability {
    std::int64_t reachable_ms = 0;
    std::int64_t unreachable_ms = 0;
    int outages = 0;                   // stretches of unreachable time in the window
    std::int64_t longest_outage_ms = 0; // the longest one's watched time inside the window
    int reboots = 0;

    // reachable / (reachable + unreachable) in percent; nothing without watched time.
    std::optional<double> Percent() const;
    // Adds another device's figures (a group's or the fleet's sum).
    void Add(const Availability &other);
};

// One device's availability in [from, to) from its timeline and the watched
// intervals (sorted, not overlapping).
Availability ComputeAvailability(const DeviceTimeline &timeline, const std::vector<Interval> &watched,
                                 std::int64_t from, std::int64_t to);

} // namespace talvod
