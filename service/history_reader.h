// Reads the history for the API, on a worker thread with a connection of its
// own (WAL lets it read while the loop writes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history_types.h"
#include "query/api_query.h"

namespace talvod {

class Database;

// The fleet's events: with a start, the first `limit` from there on;
// without one, the latest `limit`. Oldest first either way.
std::vector<Event> FleetEvents(Database &db, const EventsQuery &query);
// The same for one device: its own events and the operator actions on it.
std::vector<Event> DeviceEvents(Database &db, const std::string &mac, const EventsQuery &query);
// What the history remembers of one device, or nothing.
std::optional<DeviceMemory> RememberedDevice(Database &db, const std::string &mac);

// Reachability as availability needs it.
enum class Reach { Unknown, Up, Down };
struct ReachChange {
    std::int64_t time = 0;
    Reach reach = Reach::Unknown;
};
struct DeviceTimeline {
    std::string mac;
    std::vector<ReachChange> changes; // oldest first; the first may lie before the window
    int reboots = 0;                  // reboot events inside the window
};

// The timelines of `macs` (every device the history knows when empty)
// for [from, to), and the time watched by the service's runs in it.
std::vector<DeviceTimeline> Timelines(Database &db, std::int64_t from, std::int64_t to,
                                      const std::vector<std::string> &macs);
std::vector<Interval> WatchedIntervals(Database &db, std::int64_t from, std::int64_t to);

} // namespace talvod
