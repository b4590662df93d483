// Whether a device came back after its job's command: the service's refresh
// rounds must show it answering again (not still installing) in a round
// begun after the command; after a reboot or reset its run time must have
// restarted (or the service counted a reboot), and after an install it must
// report the expected firmware version when one was given.
#pragma once

#include <cstdint>
#include <string>

namespace talvod {

struct JobSpec;
struct LiveDevice;

// What a device showed before its command.
struct Baseline {
    std::int64_t run_time = 0;
    std::int64_t reboots = 0;
    std::uint64_t round = 0; // the watcher's round count when the command was accepted
};

struct Verdict {
    bool verified = false;
    std::string waiting_for; // what is still missing, for the message when time runs out
};

// `device` is null when the device left the managed devices.
Verdict CheckDevice(const JobSpec &spec, const LiveDevice *device, const Baseline &baseline,
                    std::uint64_t rounds_now);

} // namespace talvod
