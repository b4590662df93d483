// The managed devices as the library holds them now: one read of the
// registry and of the states its last refreshes stored. Asks no receiver.
#pragma once

#include <korvel.h>

#include <vector>

namespace talvod {

struct Observed {
    DeviceInfo info{};
    int state = -1; // the library's state; -1 when the device left between the two reads
};

std::vector<Observed> ReadRegistry();

// Idle, casting, upgrading: the library's online states.
bool IsOnlineState(int state);
// Answering at all: online or standby. Offline and unknown are not.
bool IsReachableState(int state);
// idle, casting, upgrading, standby, offline, unknown.
const char *StateName(int state);

} // namespace talvod
