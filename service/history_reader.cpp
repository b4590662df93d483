/*
 * Answers the API's history queries with plain SQL over one connection: events for the fleet or
 * for one device, a device's remembered row, reachability timelines and the service's watched
 * intervals. Both event queries share one column list and one row reader, so every event comes
 * back with the MACs it was linked to. Timelines first seed each device's state from its last
 * change before the window, then add the window's changes in time order.
 */
#include "history_reader.h"

#include <map>
#include <sstream>

#include "sqlite_db.h"

namespace talvod {
namespace {

// The last column joins the MACs an operator action was linked to in action_devices into one
// comma-separated string, NULL when the event has none.
constexpr const char kEventColumns[] =
    "e.id, e.time, e.mac, e.kind, e.old_value, e.new_value, e.operator, e.action, e.result, e.detail, "
    "(SELECT group_concat(mac, ',') FROM action_devices a WHERE a.event_id = e.id)";

Event ReadEvent(const Statement &row) {
    Event event;
    event.id = row.Int(0);
    event.time = row.Int(1);
    event.mac = row.Text(2);
    event.kind = row.Text(3);
    event.old_value = row.Text(4);
    event.new_value = row.Text(5);
    event.op = row.Text(6);
    event.action = row.Text(7);
    event.result = row.Text(8);
    event.detail = row.Text(9);
    // Splits column 10 on commas; an empty string yields no entries, so an event without linked
    // devices keeps an empty list.
    std::istringstream devices(row.Text(10));
    std::string mac;
    while (std::getline(devices, mac, ',')) event.devices.push_back(mac);
    return event;
}

// `where` selects events aliased e; ?1 since, ?2 until, ?3 limit, ?4 a MAC.
std::vector<Event> SelectEvents(Database &db, const std::string &where, const EventsQuery &query,
                                const std::string &mac) {
    // Missing bounds are bound below as 0 and INT64_MAX, so the window always applies and an open
    // end covers every stored time.
    std::string window = " AND e.time >= ?1 AND e.time < ?2";
    std::string select = std::string("SELECT ") + kEventColumns + " FROM events e WHERE (" + where + ")" + window;
    // With a start, the first rows from there, ascending; without, the newest rows are taken
    // descending and then re-sorted by time and id. Example: limit 3 over times 1 to 5 with no
    // start picks 5, 4, 3 and returns 3, 4, 5.
    std::string sql = query.since ? select + " ORDER BY e.time, e.id LIMIT ?3"
                                  : "SELECT * FROM (" + select + " ORDER BY e.time DESC, e.id DESC LIMIT ?3) " +
                                        "ORDER BY 2, 1";
    Statement statement = db.Prepare(sql);
    statement.Bind(1, query.since.value_or(0)).Bind(2, query.until.value_or(INT64_MAX)).Bind(3, query.limit);
    // ?4 is bound only for a device query; FleetEvents passes the filter "1", which matches every
    // row and never uses ?4.
    if (!mac.empty()) statement.Bind(4, mac);
    std::vector<Event> events;
    while (statement.Step()) events.push_back(ReadEvent(statement));
    return events;
}

Reach ReachOfKind(std::string_view kind) {
    if (kind == "online") return Reach::Up;
    if (kind == "offline") return Reach::Down;
    return Reach::Unknown; // removed
}

} // namespace

std::vector<Event> FleetEvents(Database &db, const EventsQuery &query) { return SelectEvents(db, "1", query, ""); }

std::vector<Event> DeviceEvents(Database &db, const std::string &mac, const EventsQuery &query) {
    // Matches the device's own events and also the operator actions that listed it among their
    // devices.
    return SelectEvents(db, "e.mac = ?4 OR e.id IN (SELECT event_id FROM action_devices WHERE mac = ?4)", query, mac);
}

std::optional<DeviceMemory> RememberedDevice(Database &db, const std::string &mac) {
    Statement select = db.Prepare("SELECT mac, first_seen, removed, reboots FROM devices WHERE mac = ?1");
    select.Bind(1, mac);
    if (!select.Step()) return std::nullopt;
    DeviceMemory device;
    device.mac = select.Text(0);
    device.first_seen = select.Int(1);
    device.removed = select.IntOrNull(2);
    device.reboots = select.Int(3);
    return device;
}

std::vector<DeviceTimeline> Timelines(Database &db, std::int64_t from, std::int64_t to,
                                      const std::vector<std::string> &macs) {
    // With no MACs given, every device in the devices table, sorted by MAC.
    std::vector<std::string> wanted = macs;
    if (wanted.empty()) {
        Statement all = db.Prepare("SELECT mac FROM devices ORDER BY mac");
        while (all.Step()) wanted.push_back(all.Text(0));
    }
    // Sized once and never resized, so the pointers kept in by_mac stay valid; std::less<> lets
    // the lookup below use a string_view without building a string.
    std::vector<DeviceTimeline> timelines(wanted.size());
    std::map<std::string, DeviceTimeline *, std::less<>> by_mac;
    // How each device stood when the window began: its latest change before it.
    Statement before = db.Prepare(
        "SELECT time, kind FROM events WHERE mac = ?1 AND time < ?2 AND kind IN ('online', 'offline', 'removed') "
        "ORDER BY time DESC LIMIT 1");
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        timelines[i].mac = wanted[i];
        by_mac[wanted[i]] = &timelines[i];
        before.Bind(1, wanted[i]).Bind(2, from);
        // The seed keeps its own time, which may lie well before `from`.
        if (before.Step()) timelines[i].changes.push_back({before.Int(0), ReachOfKind(before.Text(1))});
        // Reset lets the same prepared statement be bound again for the next device.
        before.Reset();
    }
    // The window itself in one pass in time order, which is the table's own
    // order: far cheaper than a lookup per device.
    Statement inside = db.Prepare(
        "SELECT mac, time, kind FROM events INDEXED BY events_by_time WHERE time >= ?1 AND time < ?2 "
        "AND mac IS NOT NULL AND kind IN ('online', 'offline', 'removed', 'reboot') ORDER BY time, id");
    inside.Bind(1, from).Bind(2, to);
    while (inside.Step()) {
        auto found = by_mac.find(inside.TextView(0));
        // Events of devices not asked for are skipped.
        if (found == by_mac.end()) continue;
        std::string_view kind = inside.TextView(2);
        if (kind == "reboot") {
            ++found->second->reboots;
        } else {
            found->second->changes.push_back({inside.Int(1), ReachOfKind(kind)});
        }
    }
    return timelines;
}

std::vector<Interval> WatchedIntervals(Database &db, std::int64_t from, std::int64_t to) {
    Statement select = db.Prepare(
        "SELECT settled, alive FROM runs WHERE settled IS NOT NULL AND alive > ?1 AND settled < ?2 ORDER BY settled");
    select.Bind(1, from).Bind(2, to);
    std::vector<Interval> watched;
    while (select.Step()) watched.push_back({select.Int(0), select.Int(1)});
    return watched;
}

} // namespace talvod
