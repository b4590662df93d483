// Fuzzes the conversion of every family of HTTP answers: the first byte picks
// a request of the device, the rest is the body its receiver answers with
// (status 200). Whatever the body, nothing may crash or write past a record.
#include <cstdint>
#include <string>

#include "fuzz_receiver.h"

namespace {

using korvel::Device;
using Request = int (*)(Device &);

const char kImage[] = "image bytes";

// One request of each family, as the exports make them.
const Request kRequests[] = {
    [](Device &d) { int state = 0, run_time = 0; return d.GetState(state, run_time); },
    [](Device &d) { std::string mac; return d.AskIdentity(mac); },
    [](Device &d) { DeviceNetStatus status{}; return d.GetNetStatus(status); },
    [](Device &d) { NetConfig config{}; return d.GetNetConfig(config); },
    [](Device &d) { return d.SetNetConfig(NetConfig{}); },
    [](Device &d) { VideoOutConfig config{}; return d.GetVideoOut(config); },
    [](Device &d) { return d.SetVideoOut(VideoOutConfig{}); },
    [](Device &d) { PinCodeConfig config{}; return d.GetPinCode(config); },
    [](Device &d) { return d.SetPinCode("true"); },
    [](Device &d) { return d.ChangeLoginPassword("0123456789abcdef0123456789abcdef", "fedcba9876543210fedcba9876543210"); },
    [](Device &d) { return d.ChangeWebPassword("0123456789abcdef0123456789abcdef", "fedcba9876543210fedcba9876543210"); },
    [](Device &d) { return d.FactoryReset(); },
    [](Device &d) { return d.Reboot(); },
    [](Device &d) { return d.SetWifi(true); },
    [](Device &d) { return d.Control(1); },
    [](Device &d) { return d.GetUpgradeProgress(); },
    [](Device &d) { return d.GetUpdateProgress(2); },
    [](Device &d) { return d.Upgrade(kImage, sizeof kImage, "upgrade.bin", "0123456789abcdef0123456789abcdef"); },
    [](Device &d) { return d.SetScreen(0, kImage, sizeof kImage, "start.jpg"); },
    [](Device &d) { return d.SystemUpdate(kImage, sizeof kImage, 1, "uImage.bin", "0123456789abcdef0123456789abcdef"); },
    [](Device &d) { CompereList list{}; return d.GetCompereList(list); },
    [](Device &d) { return d.SetCompereMember(1, "192.168.49.20"); },
    [](Device &d) { MulticastModeConfig config{}; return d.GetMulticastMode(config); },
    [](Device &d) { return d.SetMulticastMode(MulticastModeConfig{}); },
    [](Device &d) { return d.Login("TALVO", "e2c7a66d7da5e004b38164ddc0720422"); },
    [](Device &d) { return d.Logout(); },
};
constexpr size_t kRequestCount = sizeof kRequests / sizeof kRequests[0];

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    korvel::fuzzing::NextAnswer("*", std::string(reinterpret_cast<const char *>(data) + 1, size - 1));
    kRequests[data[0] % kRequestCount](korvel::fuzzing::FuzzDevice());
    return 0;
}
