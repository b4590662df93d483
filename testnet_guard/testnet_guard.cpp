/*
 * Decides whether the process sees only loopback network interfaces; if it does not, prints how to
 * rerun the program under the platform's runner script and exits with status 3. Windows builds ask
 * GetAdaptersAddresses for the adapters and accept only software-loopback ones, and other builds
 * list interface names and accept only 'lo'.
 */
#include "testnet_guard.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <iphlpapi.h>
#else
#include <net/if.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace korvel::testing {

#if defined(_WIN32)

// Under Wine the adapters are those of the Linux network namespace the
// program runs in; inside the test network only its loopback is there.
bool InPrivateTestNetwork() {
    // Starts at 16 KiB and grows to the size the call reports, for at most three tries; if the
    // buffer still overflows after that, the network counts as not private.
    std::vector<unsigned char> buffer(16 * 1024);
    for (int attempt = 0; attempt < 3; ++attempt) {
        ULONG size = static_cast<ULONG>(buffer.size());
        auto *adapters = reinterpret_cast<IP_ADAPTER_ADDRESSES *>(buffer.data());
        ULONG result = GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST, nullptr,
                                            adapters, &size);
        if (result == ERROR_BUFFER_OVERFLOW) {
            buffer.resize(size);
            continue;
        }
        if (result != NO_ERROR) return false;
        for (const IP_ADAPTER_ADDRESSES *adapter = adapters; adapter != nullptr; adapter = adapter->Next) {
            // An empty adapter list passes the check.
            if (adapter->IfType != IF_TYPE_SOFTWARE_LOOPBACK) return false;
        }
        return true;
    }
    return false;
}

constexpr const char *kRunner = "scripts/wine-run";

#else

constexpr const char *kRunner = "scripts/testnet";

bool InPrivateTestNetwork() {
    struct if_nameindex *interfaces = if_nameindex();
    if (interfaces == nullptr) return false;
    bool only_loopback = true;
    // The list ends at an entry whose index is 0 and whose name is null.
    for (struct if_nameindex *i = interfaces; i->if_index != 0 || i->if_name != nullptr; ++i) {
        if (i->if_name != nullptr && std::strcmp(i->if_name, "lo") != 0) only_loopback = false;
    }
    if_freenameindex(interfaces);
    return only_loopback;
}

#endif

void RequireTestNetwork(const char *program) {
    if (InPrivateTestNetwork()) return;
    std::fprintf(stderr,
                 "%s: refusing to run: this process sees network interfaces besides 'lo'.\n"
                 "It opens sockets and must run inside the private test network:\n"
                 "    %s %s\n",
                 program == nullptr ? "test" : program, kRunner, program == nullptr ? "CMD" : program);
    // Exit status 3 sets this refusal apart from the simulator's option errors, which exit with 2.
    std::exit(3);
}

} // namespace korvel::testing
