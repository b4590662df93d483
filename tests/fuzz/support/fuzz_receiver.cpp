/*
 * Builds, once per process, a simulated fleet with one receiver at a fixed MAC and address, plus a
 * library Device aimed at it. NextAnswer clears the receiver's faults, logs the device in when it
 * is not, then injects a Verbatim fault carrying the input as the next answer of the given kind.
 * FuzzDevice hands the device to the target, which sends its request.
 */
#include "fuzz_receiver.h"

#include <cstdio>
#include <memory>

#include "talvo_sim/fleet.h"

namespace korvel::fuzzing {
namespace {

constexpr char kMac[] = "02:54:56:00:50:01";
constexpr char kAddress[] = "127.0.50.1";
constexpr char kUser[] = "TALVO";
constexpr char kPasswordMd5[] = "e2c00772f5413d15a92e69ac7dd4d1a8"; // "WQZNE847"

struct Receiver {
    Receiver() : fleet(Options()) {
        fleet.Start();
        talvo_sim::ReceiverConfig config;
        config.mac = kMac;
        config.address = kAddress;
        fleet.Add(config);
        DeviceInfo info{};
        CopyFields(info);
        device = std::make_unique<Device>(1, info, kUser, kPasswordMd5);
    }

    static talvo_sim::FleetOptions Options() {
        talvo_sim::FleetOptions options;
        options.announce_on_add = false;
        options.join_group = false;
        options.request_log_limit = 16;
        return options;
    }

    static void CopyFields(DeviceInfo &info) {
        std::snprintf(info.Wired_MacAddr, sizeof info.Wired_MacAddr, "%s", kMac);
        std::snprintf(info.Wired_IpAddr, sizeof info.Wired_IpAddr, "%s", kAddress);
    }

    talvo_sim::Fleet fleet;
    std::unique_ptr<Device> device;
};

Receiver &TheReceiver() {
    static Receiver *receiver = new Receiver(); // lives to the process's end
    return *receiver;
}

} // namespace

Device &FuzzDevice() { return *TheReceiver().device; }

void NextAnswer(const std::string &kind, const std::string &answer) {
    Receiver &receiver = TheReceiver();
    receiver.fleet.ClearFaults(kMac);
    // The login comes before the fault is injected, so its own request gets the receiver's regular
    // answer rather than the fuzz input.
    if (!receiver.device->LoggedIn()) receiver.device->Login(kUser, kPasswordMd5);
    receiver.fleet.InjectFault(kMac, kind, talvo_sim::Fault{talvo_sim::FaultType::Verbatim, 0, answer, 1});
}

} // namespace korvel::fuzzing
