#include "jobs/verification.h"

#include <korvel.h>

#include "cp936.h"
#include "fleet_watcher.h"
#include "jobs/job_spec.h"

namespace talvod {

Verdict CheckDevice(const JobSpec &spec, const LiveDevice *device, const Baseline &baseline,
                    std::uint64_t rounds_now) {
    if (device == nullptr) return {false, "the device is no longer managed"};
    // The scan of a round comes when the next one starts: two rounds on, a
    // round that began after the command has been read.
    if (rounds_now < baseline.round + 2) return {false, "no refresh since the command"};
    if (!device->reachable.value_or(false) || device->state == ZR_QM_STATE_UPGRADE) {
        return {false, device->state == ZR_QM_STATE_UPGRADE ? "still installing" : "did not come back online"};
    }
    if (spec.Verification() == Verify::Restart) {
        bool restarted = static_cast<std::int64_t>(device->info.RunTime) < baseline.run_time ||
                         device->reboots > baseline.reboots;
        if (!restarted) return {false, "its run time did not restart"};
    }
    if (spec.Verification() == Verify::Install && !spec.version.empty()) {
        std::string version = FieldUtf8(device->info.Device_Ver);
        if (version != spec.version) return {false, "reports version " + version + ", not " + spec.version};
    }
    return {true, ""};
}

} // namespace talvod
