// What the history holds: events and the service's memory of each device.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace talvod {

// Event kinds.
inline constexpr const char kOnline[] = "online";   // became reachable (old and new: state names)
inline constexpr const char kOffline[] = "offline"; // became unreachable
inline constexpr const char kReboot[] = "reboot";   // old and new: the reboots counted before and after
inline constexpr const char kVersion[] = "version"; // firmware version changed
inline constexpr const char kAddress[] = "address"; // IP address changed
inline constexpr const char kAdded[] = "added";     // joined the managed devices (new: its address)
inline constexpr const char kRemoved[] = "removed"; // left them
inline constexpr const char kAction[] = "action";   // an operator's action through the API

struct Event {
    std::int64_t id = 0;   // set when read back
    std::int64_t time = 0; // ms since 1970 UTC
    std::string mac;       // the device; empty for an operator action
    std::string kind;
    std::string old_value;
    std::string new_value;
    // Operator actions: who, what, with which arguments, on which devices, and the result.
    std::string op;
    std::string action;
    std::string detail;
    std::vector<std::string> devices;
    std::string result;
};

// A change of one device.
inline Event DeviceChange(std::int64_t time, std::string mac, std::string kind, std::string old_value = "",
                          std::string new_value = "") {
    Event event;
    event.time = time;
    event.mac = std::move(mac);
    event.kind = std::move(kind);
    event.old_value = std::move(old_value);
    event.new_value = std::move(new_value);
    return event;
}

// A device as the service remembers it across its runs.
struct DeviceMemory {
    std::string mac;
    std::string model;
    std::string address;
    std::string version;
    std::int64_t reboots = 0;               // every reboot the service has counted
    std::optional<bool> reachable;          // last known; nothing before its first answer
    std::optional<std::int64_t> state_since; // when it last became reachable or unreachable
    std::int64_t first_seen = 0;
    std::optional<std::int64_t> removed;    // when it left the managed devices
};

// A stretch of time [begin, end).
struct Interval {
    std::int64_t begin = 0;
    std::int64_t end = 0;
};

} // namespace talvod
