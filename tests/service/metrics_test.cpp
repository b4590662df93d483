// The exposition as Prometheus's own checker reads it, with label values that
// need escaping.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sys/wait.h>

#include "metrics.h"
#include "temp_dir.h"

namespace talvod {
namespace {

// Builds fake device records, renders them with RenderMetrics and hands the text to the promtool
// command-line checker, which must be on PATH, then looks for exact lines in it. Device fills
// every record with the same type, address, run time and a reboot count of 2, and takes
// reachability from IsReachableState, so only the MAC, state, alias and group differ between
// devices. PromtoolCheck writes the text to a temporary file and feeds that file to promtool on
// stdin. It returns promtool's exit code together with everything the checker printed.
LiveDevice Device(const char *mac, int state, const char *alias, const char *group) {
    LiveDevice device;
    device.mac = mac;
    device.state = state;
    device.reachable = IsReachableState(state);
    std::strcpy(device.info.Wired_MacAddr, mac);
    std::strcpy(device.info.Device_Type, "TALVO_SX");
    std::strcpy(device.info.Wired_IpAddr, "127.0.0.5");
    std::strcpy(device.info.Device_Alias, alias);
    std::strcpy(device.info.Device_Group, group);
    device.info.RunTime = 3600;
    device.reboots = 2;
    return device;
}

// promtool's verdict and what it said.
std::pair<int, std::string> PromtoolCheck(const std::string &exposition) {
    korvel::testing::TempDir folder;
    std::string file = folder.Write("metrics.txt", exposition);
    // stderr is merged into the pipe so promtool's complaints end up in the returned text and show
    // in the failure message.
    std::string command = "promtool check metrics < " + file + " 2>&1";
    std::FILE *pipe = popen(command.c_str(), "r");
    std::string said;
    char buffer[512];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) said += buffer;
    // If popen failed the read loop never ran, and the status of -1 is reported as exit code -1.
    int status = pipe != nullptr ? pclose(pipe) : -1;
    // A process that did not end through exit, for example one killed by a signal, also yields -1,
    // so only a clean exit code of 0 passes.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
}

TEST(MetricsTest, PromtoolAcceptsTheExposition) {
    // \xBB\xE1\xD2\xE9\xCA\xD2: 会议室 in code page 936, as the library keeps it.
    std::vector<LiveDevice> devices = {
        Device("02:54:56:00:00:01", ZR_QM_STATE_SHARE, "Room \"A\\B\"\nnew line", "\xBB\xE1\xD2\xE9\xCA\xD2"),
        Device("02:54:56:00:00:02", ZR_QM_STATE_OFFLINE, "", ""),
        Device("02:54:56:00:00:03", ZR_QM_STATE_STANDBY, "", ""),
    };
    ServiceFigures figures;
    // Checked below as the literal text 0.012, so the renderer must print this value without
    // rounding it away.
    figures.refresh_round_seconds = 0.012;
    std::string text = RenderMetrics(devices, figures);
    auto [status, said] = PromtoolCheck(text);
    EXPECT_EQ(status, 0) << said << "\n" << text;

    EXPECT_NE(text.find(R"(alias="Room \"A\\B\"\nnew line",)"), std::string::npos) << text;
    // The group was given in the code-page bytes, so this find only succeeds if RenderMetrics
    // converts the label to UTF-8.
    EXPECT_NE(text.find("group=\"会议室\""), std::string::npos) << "UTF-8 in the labels";
    EXPECT_NE(text.find("talvo_device_up{mac=\"02:54:56:00:00:02\""), std::string::npos);
    // Every device shares this address, so a line ending in 0 can only come from the offline
    // second device.
    EXPECT_NE(text.find("address=\"127.0.0.5\"} 0\n"), std::string::npos) << "the offline one is down";
    // Each device gets one state series per state name: 1 for its current state and 0 for the
    // rest, and the share state is named casting.
    EXPECT_NE(text.find("talvo_device_state{mac=\"02:54:56:00:00:01\",state=\"casting\"} 1\n"), std::string::npos);
    EXPECT_NE(text.find("talvo_device_state{mac=\"02:54:56:00:00:01\",state=\"idle\"} 0\n"), std::string::npos);
    // Fleet-wide count per state, and the third device is the only one in standby.
    EXPECT_NE(text.find("talvo_devices{state=\"standby\"} 1\n"), std::string::npos);
    EXPECT_NE(text.find("talvo_device_reboots_total{mac=\"02:54:56:00:00:03\"} 2\n"), std::string::npos);
    EXPECT_NE(text.find("talvo_refresh_round_seconds 0.012"), std::string::npos);
}

TEST(MetricsTest, AnEmptyFleetIsStillAValidExposition) {
    // Even with no devices and default figures the output must pass the checker.
    auto [status, said] = PromtoolCheck(RenderMetrics({}, ServiceFigures{}));
    EXPECT_EQ(status, 0) << said;
}

} // namespace
} // namespace talvod
