// Fleet options for tests: reboots and installs that take a moment only, and
// no announcements when receivers are added.
#pragma once

#include <chrono>
#include <cstdio>

#include "talvo_sim/fleet.h"

namespace korvel::testing {

// `join_group`: the receivers answer discovery requests and announce
// themselves when they come back.
inline talvo_sim::FleetOptions QuickFleetOptions(bool join_group = false) {
    talvo_sim::FleetOptions options;
    options.reboot_time = std::chrono::milliseconds(300);
    options.install_time = std::chrono::milliseconds(1500);
    options.announce_on_add = false;
    options.join_group = join_group;
    return options;
}

// Receiver `index` (1 to 254) of a test's own block of addresses: MAC
// 02:54:56:00:<block>:<index> (hex) at 127.0.<block>.<index> (decimal).
inline talvo_sim::ReceiverConfig NumberedReceiver(int block, int index) {
    char mac[32], address[32];
    std::snprintf(mac, sizeof mac, "02:54:56:00:%d:%02X", block, index);
    std::snprintf(address, sizeof address, "127.0.%d.%d", block, index);
    talvo_sim::ReceiverConfig receiver;
    receiver.mac = mac;
    receiver.address = address;
    return receiver;
}

} // namespace korvel::testing
