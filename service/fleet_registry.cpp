/*
 * Takes one snapshot of the library's device list, then fetches all their stored states in one
 * batch call keyed by the wired MAC texts. The remaining functions classify and name those states.
 */
#include "fleet_registry.h"

#include <cstdlib>
#include <iterator>
#include <cstring>

namespace talvod {

std::vector<Observed> ReadRegistry() {
    DeviceInfo *devices = nullptr;
    int count = ZR_QM_GetDeviceList(&devices);
    std::vector<Observed> observed;
    if (count <= 0) return observed;
    observed.resize(static_cast<std::size_t>(count));
    std::vector<ZR_QM_MacText> macs(observed.size());
    std::vector<int> states(observed.size(), -1);
    for (std::size_t i = 0; i < observed.size(); ++i) {
        observed[i].info = devices[i];
        std::memcpy(macs[i], devices[i].Wired_MacAddr, sizeof devices[i].Wired_MacAddr);
        // The explicit terminator means a MAC that fills its whole field still reaches the batch
        // call as a terminated text.
        macs[i][sizeof devices[i].Wired_MacAddr] = '\0';
    }
    // Everything needed was copied out, so the library's list can be released here.
    std::free(devices);
    ZR_QM_BatchGetDevicState(macs.data(), states.data(), static_cast<unsigned>(macs.size()));
    // A state still at -1 was left unset by the batch call.
    for (std::size_t i = 0; i < observed.size(); ++i) observed[i].state = states[i];
    return observed;
}

bool IsOnlineState(int state) {
    return state == ZR_QM_STATE_IDLE || state == ZR_QM_STATE_SHARE || state == ZR_QM_STATE_UPGRADE;
}

bool IsReachableState(int state) { return IsOnlineState(state) || state == ZR_QM_STATE_STANDBY; }

const char *StateName(int state) {
    static constexpr const char *kNames[] = {"idle", "casting", "upgrading", "standby", "offline", "unknown"};
    // The state indexes the table directly, so 3 gives "standby" and anything outside 0 to 5 gives
    // "unknown".
    return state >= 0 && state < static_cast<int>(std::size(kNames)) ? kNames[state] : "unknown";
}

} // namespace talvod
