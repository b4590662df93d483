/*
 * Keeps the single process-wide Manager and its lifetime. InitLibrary starts the socket and HTTP
 * libraries, creates the manager under an exclusive hold of LifeMutex and opens it. Opening loads
 * the device, group and account stores, then starts discovery. DeInitLibrary closes and deletes
 * the manager under the same hold, then stops the socket library. Closing stops discovery, waits
 * for the workers, saves the stores and empties the registries, in that order.
 */
#include "core/manager.h"

#include <mutex>
#include <new>

#include "core/api_frame.h"
#include "core/log.h"
#include "platform/http_library.h"
#include "platform/socket_library.h"

#define KORVEL_LOG_UNIT "TALVOMgr"

namespace korvel {
namespace {
// Null before InitLibrary and after DeInitLibrary; it is written only while LifeMutex is held
// exclusively.
Manager *g_manager = nullptr;
} // namespace

// A function-local static, so the mutex exists on the first call from any thread, before any
// manager does.
std::shared_mutex &LifeMutex() {
    static std::shared_mutex mutex;
    return mutex;
}

// Takes no lock, so the pointer stays valid only while the caller holds LifeMutex, since
// DeInitLibrary deletes the manager under that mutex.
Manager *CurrentManagerUnlocked() { return g_manager; }

Manager::Manager() = default;

Manager::~Manager() = default;

int Manager::Open() {
    // The store result is what Open reports; a discovery failure is logged and does not change it.
    int loaded = LoadStores();
    if (StartDiscovery() != 0) KLOG("[%s]:[%d] CheckAndCreateMulticastSocket failed.");
    return loaded;
}

void Manager::Close() {
    StopDiscovery();
    // Runs after discovery has stopped, so no new handler work starts while the workers are waited
    // for; saving comes only after every worker has ended.
    workers_.WaitAll();
    SaveStores();
    ClearAll();
}

int Manager::StartDiscovery() {
    MulticastHold hold(multicast_.serial);
    return CheckAndCreateMulticastSocket(*this, hold);
}

void Manager::StopDiscovery() {
    MulticastHold hold(multicast_.serial);
    StopMulticastChannel(*this, hold);
}

// Every store is loaded even when an earlier one failed, so a bad device
// record never keeps the operators out; start still reports the failure.
int Manager::LoadStores() {
    // Runs before any load, so a stale temporary file from an interrupted save is never read as a
    // store.
    stores_.RemoveStaleTemporaryFiles();
    int result = 0;
    if (stores_.LoadDevices() != 0) {
        KLOG("[%s]:[%d] read devices infomation from file failed.");
        result = -1;
    }
    if (stores_.LoadGroups() != 0) {
        KLOG("[%s]:[%d] read devices infomation from file failed.");
        result = -1;
    }
    if (stores_.LoadAccounts() != 0) {
        KLOG("[%s]:[%d] read user account infomation from file failed.");
        result = -1;
    }
    // Runs after all three loads, so a group that devices name but the group store lacks is listed
    // again.
    stores_.RestoreMissingGroups();
    return result;
}

void Manager::SaveStores() { stores_.SaveAtStop(); }

void Manager::ClearAll() {
    managed_.Clear();
    groups_.Clear();
    accounts_.Clear();
    search_.Clear();
}

int InitLibrary() {
    if (platform::StartSocketLibrary() != 0) return -1;
    if (platform::StartHttpLibrary() != 0) {
        KLOG("[%s]:[%d] curl_global_init failed.");
        return -1;
    }
    std::unique_lock<std::shared_mutex> hold(LifeMutex());
    // A second InitLibrary returns 0 and keeps the open manager, although the socket and HTTP
    // library starts above still run on every call.
    if (g_manager != nullptr) return 0;
    Manager *manager = new (std::nothrow) Manager();
    if (manager == nullptr) {
        KLOG("[%s]:[%d] create manager failed.");
        return ZR_QM_ERR_NO_MEMORY;
    }
    // Published before Open, so a manager whose stores failed to load still stays in place and
    // DeInitLibrary closes it.
    g_manager = manager;
    return manager->Open();
}

int DeInitLibrary() {
    {
        // Waits until no other holder of LifeMutex remains, so no call still uses the manager
        // while it closes and is deleted.
        std::unique_lock<std::shared_mutex> hold(LifeMutex());
        if (g_manager != nullptr) {
            g_manager->Close();
            delete g_manager;
            g_manager = nullptr;
        }
    }
    // Runs outside the lock scope, after the manager is gone.
    platform::StopSocketLibrary();
    return 0;
}

} // namespace korvel
