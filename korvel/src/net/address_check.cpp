/*
 * Runs the address checks queued by Request on manager worker threads. Request keeps the latest
 * record per lower-cased MAC in `waiting_` and starts a worker while fewer than
 * kMostAddressCheckers run. Each worker loops TakeNext, Check, then erases the key from
 * `checking_`, and exits once no waiting record belongs to a device that is not being checked.
 * `checking_` keeps any one device to a single check at a time; a record that arrives during that
 * check waits in `waiting_` until the check ends.
 */
#include "net/address_check.h"

#include <algorithm>
#include <cctype>

#include "core/log.h"
#include "core/manager.h"
#include "core/text.h"
#include "device/device.h"

#define KORVEL_LOG_UNIT "TALVOMgr"

namespace korvel {
namespace {

// Lower-casing lets "AA:BB:…" and "aa:bb:…" share one entry in `waiting_`.
std::string KeyOf(const char *mac) {
    std::string key(mac);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    return key;
}

// Whether the receiver at the record's address names the record's MAC
// address; `why` says why not.
bool Confirmed(const DeviceInfo &record, std::string &why) {
    // A temporary Device aimed only at the announced address, used once for AskIdentity.
    Device probe(record.Wired_IpAddr, "", "");
    std::string answered;
    int asked = probe.AskIdentity(answered);
    if (asked != 0) {
        why = "no state answer there, code " + std::to_string(asked);
        return false;
    }
    if (answered.empty()) {
        why = "the answer there names no mac address";
        return false;
    }
    if (!EqualsIgnoreCase(answered.c_str(), record.Wired_MacAddr)) {
        why = "the answer there names " + answered;
        return false;
    }
    return true;
}

// A positive result saves the device store, a negative one is logged, and zero does nothing.
void Apply(Manager &manager, const DeviceInfo &record) {
    int result = manager.Managed().UpdateByMac(record.Wired_MacAddr, record);
    if (result > 0) {
        manager.Store().SaveDevices();
    } else if (result < 0) {
        KLOG("[%s]:[%d] add device failed.");
    }
}

void Check(Manager &manager, const DeviceInfo &record) {
    DeviceMgr::DevicePtr device = manager.Managed().Find(record.Wired_MacAddr);
    if (device == nullptr) return; // removed meanwhile
    if (device->Address() == record.Wired_IpAddr) {
        Apply(manager, record); // confirmed by an earlier check
        return;
    }
    std::string why;
    if (!Confirmed(record, why)) {
        KLOG("[%s]:[%d] announced move of %s to %s not confirmed (%s), ignored.\n", record.Wired_MacAddr,
             record.Wired_IpAddr, why.c_str());
        return;
    }
    KLOG("[%s]:[%d] announced move of %s to %s confirmed there.\n", record.Wired_MacAddr, record.Wired_IpAddr);
    Apply(manager, record);
}

} // namespace

void AddressChecks::Request(Manager &manager, const DeviceInfo &record) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_[KeyOf(record.Wired_MacAddr)] = record;
        // At the limit the record stays queued; a running worker takes it, because workers loop
        // until TakeNext finds nothing.
        if (workers_ >= kMostAddressCheckers) return;
        ++workers_;
    }
    // The lambda holds references to `this` and `manager`. On failure the record stays in
    // `waiting_` for a later worker.
    if (manager.Workers().Start([this, &manager] { Work(manager); })) return;
    KLOG("[%s]:[%d] start the address check failed, the announcement waits for the next one.\n");
    std::lock_guard<std::mutex> lock(mutex_);
    --workers_;
}

bool AddressChecks::TakeNext(DeviceInfo &record, std::string &key) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        if (checking_.count(it->first) != 0) continue;
        key = it->first;
        record = it->second;
        waiting_.erase(it);
        checking_.insert(key);
        return true;
    }
    // The count drops under the same lock as the empty search, so a Request after this point sees
    // the lower count and starts a worker.
    --workers_;
    return false;
}

void AddressChecks::Work(Manager &manager) {
    DeviceInfo record;
    std::string key;
    while (TakeNext(record, key)) {
        Check(manager, record);
        // The key is released only after Check, so a newer record for the same device starts after
        // this check ends.
        std::lock_guard<std::mutex> lock(mutex_);
        checking_.erase(key);
    }
}

} // namespace korvel
