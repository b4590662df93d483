// The library through its exports alone, against a talvo-receiver-sim that
// runs beside it in the test network. Built for Linux and for Windows (run
// under Wine), so both builds take the same steps against the same fleet and
// a wait or slowness of one platform's layers shows beside the other's:
//
//   1. ZR_QM_Init and ZR_QM_DeInit: the socket library, the multicast
//      channel and the stop of its receive thread;
//   2. state refresh rounds over the whole fleet: from ZR_QM_UpdateAllDeviceState
//      until every receiver counts as online (the first round, from unknown
//      states), and the call alone for the later rounds;
//   3. a 15 MB file-system image sent to one receiver with ZR_QM_DevSystemUpdate
//      (its digest and the upload), beside ZR_QM_CalcFileMD5 of the same file.
//
//   fleet_round_bench FLEET [--rounds N]
//
// FLEET is the simulator's listing of its receivers, one "MAC MODEL ADDRESS"
// line each. bench/fleet_round starts the simulator and runs both builds.
#include <korvel.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_options.h"
#include "testnet_guard.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char *kOperatePasswordMd5 = "e2c7a66d7da5e004b38164ddc0720422"; // MD5 of "WQZNE847"
constexpr size_t kImageBytes = 15u << 20;
constexpr auto kRoundLimit = std::chrono::seconds(60);

struct Receiver {
    std::string mac, model, address;
};

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<Receiver> ReadFleet(const char *path) {
    std::vector<Receiver> fleet;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Receiver receiver;
        if (words >> receiver.mac >> receiver.model >> receiver.address && receiver.mac.size() == 17) {
            fleet.push_back(receiver);
        }
    }
    return fleet;
}

// The device store the library starts with: the whole fleet, managed.
void WriteDeviceStore(const std::vector<Receiver> &fleet) {
    std::string text = std::string(R"({"DevOperateUserName":"TALVO","DevOperatePwdMd5":")") + kOperatePasswordMd5 +
                       R"(","Dev_Num":)" + std::to_string(fleet.size()) + R"(,"Devices":[)";
    for (size_t i = 0; i < fleet.size(); ++i) {
        text += (i ? "," : "") + std::string(R"({"Wifi_SSID":"","Wired_IpAddr":")") + fleet[i].address +
                R"(","Device_Type":")" + fleet[i].model + R"(","Device_Ver":"","Wired_MacAddr":")" + fleet[i].mac +
                R"(","Device_UserName":"","Device_PwdMd5":"","Device_Alias":"","Device_Group":""})";
    }
    std::ofstream("DevsInfo.ini", std::ios::binary) << text << "]}";
}

unsigned Online() {
    DeviceStatistics statistics{};
    ZR_QM_GetDevStatistics(&statistics);
    return statistics.online_num + statistics.share_num;
}

void MeasureLife() {
    constexpr int kCycles = 3;
    double init_ms = 0, deinit_ms = 0;
    for (int i = 0; i < kCycles; ++i) {
        auto start = Clock::now();
        int init = ZR_QM_Init();
        init_ms += MillisecondsSince(start);
        start = Clock::now();
        ZR_QM_DeInit();
        deinit_ms += MillisecondsSince(start);
        if (init != 0) std::printf("life:    ZR_QM_Init returned %d\n", init);
    }
    std::printf("life:    ZR_QM_Init %.1f ms, ZR_QM_DeInit %.1f ms (mean of %d, no devices)\n", init_ms / kCycles,
                deinit_ms / kCycles, kCycles);
}

void MeasureRefresh(size_t count, int rounds) {
    auto start = Clock::now();
    ZR_QM_UpdateAllDeviceState();
    double call_ms = MillisecondsSince(start);
    unsigned online = 0;
    while ((online = Online()) < count && Clock::now() - start < kRoundLimit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::printf("refresh: first round over %zu receivers: call %.1f ms, %u online after %.0f ms\n", count, call_ms,
                online, MillisecondsSince(start));
    double slowest_call_ms = 0, total_call_ms = 0;
    for (int round = 0; round < rounds; ++round) {
        std::this_thread::sleep_for(std::chrono::seconds(1)); // the round before has ended
        start = Clock::now();
        ZR_QM_UpdateAllDeviceState();
        double ms = MillisecondsSince(start);
        slowest_call_ms = std::max(slowest_call_ms, ms);
        total_call_ms += ms;
    }
    if (rounds > 0) {
        std::printf("refresh: %d later rounds: ZR_QM_UpdateAllDeviceState %.1f ms on average, %.1f ms at most\n",
                    rounds, total_call_ms / rounds, slowest_call_ms);
    }
}

void MeasureUpload(const Receiver &receiver) {
    ProductInfo product{};
    if (ZR_QM_GetProductInfo(receiver.model.c_str(), &product) != 0 || product.filesystem_file[0] == '\0') {
        std::printf("upload:  no file-system image for %s\n", receiver.model.c_str());
        return;
    }
    std::string image(kImageBytes, '\0');
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 2654435761u) >> 13);
    std::ofstream(product.filesystem_file, std::ios::binary) << image;

    char md5[33] = {0};
    auto start = Clock::now();
    int digest = ZR_QM_CalcFileMD5(md5, product.filesystem_file);
    double digest_ms = MillisecondsSince(start);
    int login = ZR_QM_LoginDevice(receiver.mac.c_str(), nullptr, nullptr);
    start = Clock::now();
    int sent = ZR_QM_DevSystemUpdate(receiver.mac.c_str(), 2, product.filesystem_file);
    double upload_ms = MillisecondsSince(start);
    std::printf("upload:  15 MB file-system image to %s (%s): login %d, ZR_QM_DevSystemUpdate %d in %.0f ms "
                "(%.0f MB/s); ZR_QM_CalcFileMD5 alone %d in %.0f ms\n",
                receiver.mac.c_str(), receiver.model.c_str(), login, sent, upload_ms,
                kImageBytes / 1048576.0 / (upload_ms / 1000), digest, digest_ms);
}

} // namespace

int main(int argc, char **argv) {
    korvel::testing::RequireTestNetwork(argv[0]);
    if (argc < 2) {
        std::fprintf(stderr, "usage: fleet_round_bench FLEET [--rounds N]\n");
        return 2;
    }
    const std::vector<Receiver> fleet = ReadFleet(argv[1]);
    const int rounds = korvel::bench::IntOption(argc, argv, "--rounds", 5);
    if (fleet.empty()) {
        std::fprintf(stderr, "fleet_round_bench: no receivers listed in %s\n", argv[1]);
        return 2;
    }
    fs::path folder = fs::temp_directory_path() / "fleet_round_bench";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::current_path(folder);

    MeasureLife();
    WriteDeviceStore(fleet);
    if (ZR_QM_Init() != 0) {
        std::fprintf(stderr, "fleet_round_bench: the library did not start\n");
        return 1;
    }
    MeasureRefresh(fleet.size(), rounds);
    MeasureUpload(fleet.front());
    ZR_QM_DeInit();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(folder);
    return 0;
}
