#include "fleet_watcher.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "cp936.h"

namespace talvod {
namespace {

// Refreshes that must miss before a drop counts, as in the library.
constexpr std::uint64_t kMisses = 3;
// Round starts kept for dating events.
constexpr std::size_t kKeptRounds = 64;
// Rounds at least this far apart always see an answering receiver's run
// time or duration move (both count whole seconds).
constexpr std::int64_t kVisibleProgressMs = 1500;

std::string Text(const char *field, std::size_t width) {
    std::size_t length = 0;
    while (length < width && field[length] != '\0') ++length;
    return ToUtf8(std::string_view(field, length));
}

} // namespace

std::string MacKey(const char *mac, std::size_t width) {
    std::string key;
    for (std::size_t i = 0; i < width && mac[i] != '\0'; ++i) {
        key += static_cast<char>(std::toupper(static_cast<unsigned char>(mac[i])));
    }
    return key;
}

struct FleetWatcher::Watched {
    DeviceMemory memory;
    std::uint64_t first_round = 0;     // the first round that refreshed it in this run
    bool determined = false;           // its state counts
    int state = ZR_QM_STATE_OFFLINE;   // the library's state at the last state scan
    std::uint32_t library_reboots = 0; // the library's count at the last state scan
    std::uint32_t run_time = 0;
    std::uint32_t duration = 0;
    std::uint64_t answered_round = 0;  // the round at the last scan that found it answering anew
    std::optional<std::uint64_t> pending_drop; // a drop from standby waiting for its third miss
};

struct FleetWatcher::ScanState {
    std::int64_t now = 0;
    ScanChanges changes;
    std::set<std::string> dirty;

    void Emit(const std::string &mac, const char *kind, std::int64_t time, std::string old_value,
              std::string new_value) {
        changes.events.push_back(DeviceChange(time, mac, kind, std::move(old_value), std::move(new_value)));
        dirty.insert(mac);
    }
};

FleetWatcher::FleetWatcher(const std::vector<DeviceMemory> &remembered) {
    for (const DeviceMemory &device : remembered) remembered_[device.mac] = device;
}

FleetWatcher::~FleetWatcher() = default;

void FleetWatcher::RoundStarted(std::int64_t now) {
    round_starts_.emplace_back(++round_, now);
    if (round_starts_.size() > kKeptRounds) round_starts_.pop_front();
}

std::int64_t FleetWatcher::RoundStart(std::uint64_t round) const {
    if (round_starts_.empty()) return 0;
    for (const auto &[number, time] : round_starts_) {
        if (number >= round) return time;
    }
    return round_starts_.back().second;
}

const LiveDevice *FleetWatcher::Find(const std::string &mac) const {
    auto found = index_.find(mac);
    return found == index_.end() ? nullptr : &devices_[found->second];
}

ScanChanges FleetWatcher::Scan(const std::vector<Observed> &observed, std::int64_t now, bool states) {
    ScanState scan;
    scan.now = now;
    if (states && !settled_ && round_ >= 1) {
        settled_ = true;
        scan.changes.settled = RoundStart(1);
    }
    std::set<std::string> present;
    std::vector<LiveDevice> devices;
    devices.reserve(observed.size());
    for (const Observed &seen : observed) {
        std::string mac = MacKey(seen.info.Wired_MacAddr, sizeof seen.info.Wired_MacAddr);
        if (mac.empty() || !present.insert(mac).second) continue;
        auto found = watched_.find(mac);
        if (found == watched_.end()) {
            Watched watched;
            auto memory = remembered_.find(mac);
            bool known = memory != remembered_.end() && !memory->second.removed;
            if (memory != remembered_.end()) watched.memory = memory->second;
            watched.memory.mac = mac;
            if (!known) {
                if (memory == remembered_.end()) watched.memory.first_seen = now;
                watched.memory.removed.reset();
                watched.memory.reachable.reset();
                watched.memory.state_since.reset();
                // What it is now belongs to its (re)addition, not to a change.
                watched.memory.address = Text(seen.info.Wired_IpAddr, sizeof seen.info.Wired_IpAddr);
                watched.memory.version = Text(seen.info.Device_Ver, sizeof seen.info.Device_Ver);
                scan.Emit(mac, kAdded, now, "", watched.memory.address);
            }
            watched.first_round = round_ + 1;
            watched.library_reboots = seen.info.RebootCount;
            found = watched_.emplace(mac, std::move(watched)).first;
        }
        Watched &watched = found->second;
        Identity(watched, seen.info, scan);
        if (states && seen.state >= 0) States(watched, seen, scan);
        LiveDevice live;
        live.mac = mac;
        live.info = seen.info;
        live.state = seen.state >= 0 ? seen.state : watched.state;
        if (watched.determined) {
            live.reachable = watched.memory.reachable;
            live.state_since = watched.memory.state_since;
        }
        live.reboots = watched.memory.reboots;
        live.first_seen = watched.memory.first_seen;
        devices.push_back(std::move(live));
    }
    // Devices that left the registry, also while no service watched.
    auto gone = [&](DeviceMemory &memory) {
        memory.removed = now;
        memory.reachable.reset();
        memory.state_since = now;
        scan.Emit(memory.mac, kRemoved, now, memory.address, "");
    };
    for (auto it = watched_.begin(); it != watched_.end();) {
        if (present.count(it->first)) {
            ++it;
            continue;
        }
        gone(it->second.memory);
        remembered_[it->first] = it->second.memory;
        it = watched_.erase(it);
    }
    for (auto &[mac, memory] : remembered_) {
        if (!memory.removed && !present.count(mac) && !watched_.count(mac)) gone(memory);
    }
    for (const std::string &mac : scan.dirty) {
        auto found = watched_.find(mac);
        const DeviceMemory &memory = found != watched_.end() ? found->second.memory : remembered_[mac];
        remembered_[mac] = memory;
        scan.changes.devices.push_back(memory);
    }
    devices_ = std::move(devices);
    index_.clear();
    for (std::size_t i = 0; i < devices_.size(); ++i) index_[devices_[i].mac] = i;
    return std::move(scan.changes);
}

void FleetWatcher::Identity(Watched &watched, const DeviceInfo &info, ScanState &scan) {
    DeviceMemory &memory = watched.memory;
    std::string model = Text(info.Device_Type, sizeof info.Device_Type);
    if (model != memory.model) {
        memory.model = model;
        scan.dirty.insert(memory.mac);
    }
    auto follow = [&](std::string &remembered, const char *field, std::size_t width, const char *kind) {
        std::string now_text = Text(field, width);
        if (now_text.empty() || now_text == remembered) return;
        if (remembered.empty()) {
            scan.dirty.insert(memory.mac); // first knowledge, no change
        } else {
            scan.Emit(memory.mac, kind, scan.now, remembered, now_text);
        }
        remembered = now_text;
    };
    follow(memory.version, info.Device_Ver, sizeof info.Device_Ver, kVersion);
    follow(memory.address, info.Wired_IpAddr, sizeof info.Wired_IpAddr, kAddress);
}

void FleetWatcher::States(Watched &watched, const Observed &observed, ScanState &scan) {
    if (round_ < watched.first_round) return; // not refreshed yet in this run
    if (observed.info.RebootCount > watched.library_reboots) {
        std::int64_t counted = watched.memory.reboots;
        watched.memory.reboots += observed.info.RebootCount - watched.library_reboots;
        scan.Emit(watched.memory.mac, kReboot, RoundStart(round_), std::to_string(counted),
                  std::to_string(watched.memory.reboots));
    }
    watched.library_reboots = observed.info.RebootCount;
    if (!watched.determined) {
        Determine(watched, observed.state, scan);
    } else {
        Follow(watched, observed.state, scan);
    }
    if (IsOnlineState(observed.state) &&
        (observed.info.RunTime != watched.run_time || observed.info.StateDuration != watched.duration)) {
        watched.answered_round = round_;
    }
    watched.run_time = observed.info.RunTime;
    watched.duration = observed.info.StateDuration;
    watched.state = observed.state;
}

void FleetWatcher::Determine(Watched &watched, int state, ScanState &scan) {
    watched.determined = true;
    bool reachable = IsReachableState(state);
    if (IsOnlineState(state)) watched.answered_round = round_;
    if (watched.memory.reachable == reachable) return; // as it was when the service last looked
    // The state before this run's first refresh is not known: no old value.
    Reachability(watched, reachable, RoundStart(watched.first_round), -1, state, scan);
}

void FleetWatcher::Follow(Watched &watched, int state, ScanState &scan) {
    const bool was = watched.memory.reachable.value_or(false);
    const bool is = IsReachableState(state);
    if (watched.pending_drop) {
        if (is) {
            watched.pending_drop.reset(); // a blip
        } else if (round_ >= *watched.pending_drop + kMisses - 1) {
            Reachability(watched, false, RoundStart(*watched.pending_drop), ZR_QM_STATE_STANDBY, state, scan);
            watched.pending_drop.reset();
        }
        return;
    }
    if (was && !is) {
        if (!IsOnlineState(watched.state)) {
            watched.pending_drop = round_; // from standby: this round's refresh was the first miss
            return;
        }
        std::int64_t time = RoundStart(FirstMiss(watched));
        if (watched.memory.state_since) time = std::max(time, *watched.memory.state_since);
        Reachability(watched, false, time, watched.state, state, scan);
    } else if (!was && is) {
        Reachability(watched, true, RoundStart(round_), watched.state, state, scan);
    }
}

// The library went offline at its third missed refresh, so the first miss
// lies between the round after the last answer and two rounds before now
// (a receiver that hangs its refreshes misses fewer than one a round). The
// last answer shows as a run time or duration that moved; both count whole
// seconds, so with rounds shorter than that only the upper bound is sure.
std::uint64_t FleetWatcher::FirstMiss(const Watched &watched) const {
    std::uint64_t after_answer = std::min(watched.answered_round + 1, round_);
    std::uint64_t third_before = round_ >= kMisses ? round_ - (kMisses - 1) : 1;
    bool answers_show = round_ >= 2 && RoundStart(round_) - RoundStart(round_ - 1) >= kVisibleProgressMs;
    return answers_show ? after_answer : std::max(after_answer, third_before);
}

void FleetWatcher::Reachability(Watched &watched, bool reachable, std::int64_t time, int old_state, int new_state,
                                ScanState &scan) {
    watched.memory.reachable = reachable;
    watched.memory.state_since = time;
    scan.Emit(watched.memory.mac, reachable ? kOnline : kOffline, time, old_state >= 0 ? StateName(old_state) : "",
              StateName(new_state));
}

} // namespace talvod
