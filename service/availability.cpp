/*
 * Computes one device's reachable and unreachable time, outages and reboots over a window,
 * counting only time inside the watched intervals; each state change lasts until the next change
 * or the window's end.
 */
#include "availability.h"

#include <algorithm>

namespace talvod {
namespace {

// Watched milliseconds within [begin, end).
std::int64_t WatchedWithin(const std::vector<Interval> &watched, std::int64_t begin, std::int64_t end) {
    // Sums each interval's overlap with the window: [0,100) and [200,300) within [50,250) give 50
    // + 50 = 100.
    std::int64_t total = 0;
    for (const Interval &interval : watched) {
        std::int64_t b = std::max(begin, interval.begin), e = std::min(end, interval.end);
        if (e > b) total += e - b;
    }
    return total;
}

} // namespace

std::optional<double> Availability::Percent() const {
    std::int64_t total = reachable_ms + unreachable_ms;
    // No watched time gives nothing rather than a division by zero.
    if (total <= 0) return std::nullopt;
    return 100.0 * static_cast<double>(reachable_ms) / static_cast<double>(total);
}

void Availability::Add(const Availability &other) {
    reachable_ms += other.reachable_ms;
    unreachable_ms += other.unreachable_ms;
    outages += other.outages;
    longest_outage_ms = std::max(longest_outage_ms, other.longest_outage_ms);
    reboots += other.reboots;
}

Availability ComputeAvailability(const DeviceTimeline &timeline, const std::vector<Interval> &watched,
                                 std::int64_t from, std::int64_t to) {
    Availability result;
    result.reboots = timeline.reboots;
    const auto &changes = timeline.changes;
    // An outage is a run of Down changes; its watched time in the window
    // adds up over the stretches between its changes.
    std::int64_t outage_ms = 0;
    bool in_outage = false;
    auto end_outage = [&] {
        // An outage with no watched time inside the window is not counted.
        if (in_outage && outage_ms > 0) {
            ++result.outages;
            result.longest_outage_ms = std::max(result.longest_outage_ms, outage_ms);
        }
        in_outage = false;
        outage_ms = 0;
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        Reach reach = changes[i].reach;
        std::int64_t begin = std::max(changes[i].time, from);
        // A change before the window starts at from; the last change lasts until to, and time
        // before the first change counts nowhere.
        std::int64_t end = i + 1 < changes.size() ? std::min(changes[i + 1].time, to) : to;
        std::int64_t span = end > begin ? WatchedWithin(watched, begin, end) : 0;
        if (reach == Reach::Down) {
            in_outage = true;
            outage_ms += span;
            result.unreachable_ms += span;
        } else {
            // Any reach other than Down ends an outage; one neither Up nor Down adds to neither
            // total. Down at 10 and Up at 40 in a fully watched [0,100) give one 30 ms outage and
            // 60 ms reachable.
            end_outage();
            if (reach == Reach::Up) result.reachable_ms += span;
        }
    }
    end_outage();
    return result;
}

} // namespace talvod
