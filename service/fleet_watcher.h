// Change detection. The service runs the library's refresh rounds; after
// each it reads the registry (fleet_registry.h) and compares it with what it
// saw before and what the history remembers, which gives the events: a
// device became reachable or unreachable, rebooted, changed its firmware
// version or address, was added or removed.
//
// States count from a device's first refresh in this run on. Drops from an
// online state come after the library's own debounce (three missed
// refreshes); drops from standby, which the library takes at once, get the
// same three-refresh debounce here, so a one-refresh blip makes no event.
// An event carries the time of the refresh round that saw the change first:
// for a debounced drop, the round of the first miss.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fleet_registry.h"
#include "history_types.h"

namespace talvod {

// A managed device as the API and the metrics show it.
struct LiveDevice {
    std::string mac;            // canonical (upper case)
    DeviceInfo info{};          // the library's record (CP936 texts)
    int state = ZR_QM_STATE_OFFLINE;
    std::optional<bool> reachable;           // nothing before its first refresh in this run
    std::optional<std::int64_t> state_since; // since when reachable or unreachable
    std::int64_t reboots = 0;                // counted over the service's whole history
    std::int64_t first_seen = 0;
};

struct ScanChanges {
    std::vector<Event> events;
    std::vector<DeviceMemory> devices; // memories that changed
    std::optional<std::int64_t> settled; // the run's states count from here (first state scan)
};

class FleetWatcher {
public:
    explicit FleetWatcher(const std::vector<DeviceMemory> &remembered);
    ~FleetWatcher();
    FleetWatcher(const FleetWatcher &) = delete;
    FleetWatcher &operator=(const FleetWatcher &) = delete;

    // A refresh round began at `now` (after ZR_QM_UpdateAllDeviceState).
    void RoundStarted(std::int64_t now);
    std::uint64_t Rounds() const { return round_; }

    // Compares a registry read taken at `now`. With `states`, the read comes
    // a refresh period after the last round began, so states and reboots
    // count; otherwise (after announcements or an operator's change) only
    // the devices' presence, versions and addresses do.
    ScanChanges Scan(const std::vector<Observed> &observed, std::int64_t now, bool states);

    // The managed devices in registry order, as of the last scan.
    const std::vector<LiveDevice> &Devices() const { return devices_; }
    const LiveDevice *Find(const std::string &mac) const;

private:
    struct Watched;
    struct ScanState;

    std::int64_t RoundStart(std::uint64_t round) const;
    std::uint64_t FirstMiss(const Watched &watched) const;
    void Identity(Watched &watched, const DeviceInfo &info, ScanState &scan);
    void States(Watched &watched, const Observed &observed, ScanState &scan);
    void Determine(Watched &watched, int state, ScanState &scan);
    void Follow(Watched &watched, int state, ScanState &scan);
    void Reachability(Watched &watched, bool reachable, std::int64_t time, int old_state, int new_state,
                      ScanState &scan);

    std::map<std::string, DeviceMemory> remembered_; // every device the history knows
    std::map<std::string, Watched> watched_;          // those in the registry now
    std::vector<LiveDevice> devices_;
    std::map<std::string, std::size_t> index_;        // MAC -> position in devices_
    std::deque<std::pair<std::uint64_t, std::int64_t>> round_starts_;
    std::uint64_t round_ = 0;
    bool settled_ = false;
};

// Upper-case form of a MAC text.
std::string MacKey(const char *mac, std::size_t width);

} // namespace talvod
