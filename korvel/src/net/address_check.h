// Announcements that move a managed device to another address take effect
// only when that address confirms them. Discovery has no authentication: one
// forged datagram could otherwise point a device at any host, which would
// then receive the device's login with the fleet's password digest, and
// hand the device's old address to nobody. The check asks the new address
// for its state, a query that needs no session and carries no credentials,
// and applies the announcement (with the address hand-over) only when the
// answer names the announced MAC address; either way is logged. A receiver
// that really moved answers there, so it is followed after one announcement.
//
// Checks run on worker threads of the manager's tracker (at most
// kMostAddressCheckers at once), never on the receive thread, so discovery
// never waits for a receiver. Each managed device has at most one
// announcement waiting: a newer one replaces it.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "korvel.h"

namespace korvel {

class Manager;

inline constexpr int kMostAddressCheckers = 4;

class AddressChecks {
public:
    // Queues the check of `record`, an announcement of a managed device
    // naming another address than the device's.
    void Request(Manager &manager, const DeviceInfo &record);

private:
    void Work(Manager &manager);
    // The next waiting record of a device nobody checks now; false when none.
    bool TakeNext(DeviceInfo &record, std::string &key);

    std::mutex mutex_;
    std::map<std::string, DeviceInfo> waiting_; // lower-case MAC -> latest announcement
    std::set<std::string> checking_;
    int workers_ = 0;
};

} // namespace korvel
