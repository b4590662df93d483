// Receivers that answer in hostile ways, on three request paths: the state
// query (a fresh handle, 20 s), a configuration read (the device's kept-alive
// handle, 20 s) and a progress read (3 s). Every call returns within its
// time-out with a failure, memory stays bounded whatever the receiver sends,
// and the device works again once its receiver does.
#include <sys/resource.h>

#include <chrono>
#include <thread>

#include "operations_fixture.h"

namespace {

using namespace korvel::testing;
using talvo_sim::FaultType;
using Clock = std::chrono::steady_clock;

struct Hostility {
    const char *what;
    FaultType type;
    int value;
};

const Hostility kHostilities[] = {
    {"never answers", FaultType::Silence, 0},
    {"a byte a second", FaultType::Trickle, 1000},
    {"a body without end", FaultType::Flood, 0},
    {"a body of 50 MB", FaultType::Flood, 50'000'000},
    {"JSON nested 20,000 deep", FaultType::DeepNesting, 20000},
    {"announces more than it sends", FaultType::WrongLength, 100},
    {"sends more than it announces", FaultType::WrongLength, -5},
    {"resets the connection", FaultType::Reset, 0},
    {"half an answer, then nothing", FaultType::Stall, 0},
    {"closes without answering", FaultType::Close, 0},
};
constexpr int kHostilityCount = sizeof kHostilities / sizeof kHostilities[0];

struct Path {
    const char *what;
    const char *kind; // the request kind the fault applies to
    std::chrono::seconds timeout;
};

const Path kPaths[] = {
    {"state query", "dev_state", std::chrono::seconds(20)},
    {"configuration read", "net_settings", std::chrono::seconds(20)},
    {"progress read", "upgradeprogress", std::chrono::seconds(3)},
};

long PeakMemoryKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class HostileReceiversTest : public OperationsTest {
protected:
    int Receivers() const override { return kHostilityCount * 3; }

    // One call of `path` on the device of `mac`; true when it brought a
    // normal answer.
    bool Call(const Path &path, const std::string &mac) {
        if (path.kind == std::string("dev_state")) {
            int state = -1, run_time = -1;
            return DeviceOf(mac)->GetState(state, run_time) == 0 && state == ZR_QM_STATE_IDLE && run_time > 0;
        }
        if (path.kind == std::string("net_settings")) {
            NetConfig config{};
            return ZR_QM_GetDeviceNetConf(mac.c_str(), &config) == 0;
        }
        return ZR_QM_GetDeviceUpgradeProgress(mac.c_str()) >= 0;
    }
};

// AddressSanitizer holds freed memory back (its quarantine, 256 MB by
// default), so the flood's freed pieces count towards the peak there.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kFreedHeldBackKilobytes = 256 * 1024;
#else
constexpr long kFreedHeldBackKilobytes = 0;
#endif

TEST_F(HostileReceiversTest, EveryCallReturnsWithinItsTimeOutAndMemoryStaysBounded) {
    AllReady();
    struct Outcome {
        bool answered = true;
        std::chrono::milliseconds took{0};
    };
    std::vector<Outcome> outcomes(macs.size());
    for (size_t i = 0; i < macs.size(); ++i) {
        const Hostility &hostility = kHostilities[i % kHostilityCount];
        fleet.InjectFault(macs[i], kPaths[i / kHostilityCount].kind, Always(hostility.type, hostility.value));
    }
    const long memory_before = PeakMemoryKilobytes();
    std::vector<std::thread> calls;
    for (size_t i = 0; i < macs.size(); ++i) {
        calls.emplace_back([&, i] {
            const Clock::time_point start = Clock::now();
            outcomes[i].answered = Call(kPaths[i / kHostilityCount], macs[i]);
            outcomes[i].took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        });
    }
    for (std::thread &call : calls) call.join();
    const long grown = PeakMemoryKilobytes() - memory_before;

    for (size_t i = 0; i < macs.size(); ++i) {
        const Path &path = kPaths[i / kHostilityCount];
        const std::string what = std::string(path.what) + ", " + kHostilities[i % kHostilityCount].what;
        EXPECT_FALSE(outcomes[i].answered) << what;
        // The time-out, plus the connect and a loaded machine's slack.
        EXPECT_LT(outcomes[i].took, path.timeout + std::chrono::seconds(5)) << what << ": " << outcomes[i].took.count();
    }
    EXPECT_LT(grown, 100 * 1024 + kFreedHeldBackKilobytes) << "peak memory grew by " << grown << " KB";

    // Nothing is left broken: the kept-alive handles and sessions serve the
    // next call once the receivers answer normally.
    for (const std::string &mac : macs) fleet.ClearFaults(mac);
    for (size_t i = 0; i < macs.size(); ++i) {
        const Path &path = kPaths[i / kHostilityCount];
        EXPECT_TRUE(Call(path, macs[i])) << path.what << ", after " << kHostilities[i % kHostilityCount].what;
    }
}

} // namespace
