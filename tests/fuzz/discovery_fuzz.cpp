// Fuzzes the discovery message handler with whatever a datagram may hold:
// it must never crash, and neither registry may take a record without a
// well-formed MAC address, with an address that names no single host, or
// with a model outside the table. The manager is built directly
// (no channel, no store loaded) with a few managed devices that matching
// announcements update (announced moves start address checks, which find
// nobody at the addresses of the test network); the device store it then
// saves lives in a private folder (fuzz_folder.h).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/manager.h"
#include "device/models.h"
#include "fuzz_folder.h"
#include "net/discovery.h"
#include "net/discovery_messages.h"
#include "net/multicast.h"

namespace {

constexpr size_t kManagedDevices = 4;
constexpr size_t kSearchResultsKept = 64;

korvel::Manager &FuzzManager() {
    static korvel::Manager *manager = [] {
        auto *built = new korvel::Manager();
        built->Managed().SetOperate("TALVO", "e2c7a66d7da5e004b38164ddc0720422");
        for (size_t i = 1; i <= kManagedDevices; ++i) {
            DeviceInfo record{};
            std::snprintf(record.Wired_MacAddr, sizeof record.Wired_MacAddr, "02:54:56:00:00:%02zx", i);
            std::snprintf(record.Wired_IpAddr, sizeof record.Wired_IpAddr, "127.0.20.%zu", i);
            std::strcpy(record.Device_Type, "TALVO_JX");
            if (built->Managed().Admit(record) != 0) std::abort();
        }
        return built;
    }();
    return *manager;
}

// Only well-formed identities enter a registry; a managed device's address
// may also be the "0.0.0.0" of a hand-over.
void CheckRecords(const korvel::DeviceMgr &registry) {
    for (const DeviceInfo &info : registry.Snapshots()) {
        if (!korvel::IsMacAddress(info.Wired_MacAddr) || korvel::ModelIndex(info.Device_Type) >= korvel::kModelCount)
            std::abort();
        const std::string address = info.Wired_IpAddr;
        if (!address.empty() && address != "0.0.0.0" && !korvel::IsUnicastAddress(address.c_str())) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    korvel::fuzzing::EnterPrivateFolder("discovery_fuzz", argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    korvel::Manager &manager = FuzzManager();
    // As the receive thread hands a datagram over: at most 1023 bytes and a zero.
    char buffer[korvel::kMulticastBufferSize] = {0};
    std::memcpy(buffer, data, std::min(size, sizeof buffer - 1));
    korvel::HandleMulticastMessage(manager, buffer);

    CheckRecords(manager.Managed());
    CheckRecords(manager.Search());
    if (manager.Managed().Count() != kManagedDevices) std::abort();
    if (manager.Search().Count() > kSearchResultsKept) manager.Search().Clear();
    return 0;
}
