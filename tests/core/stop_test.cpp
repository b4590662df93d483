// A stop never waits for a receiver: transfers still running when
// ZR_QM_DeInit comes are ended, whatever the receiver does, and a refresh
// that was cut changes nothing.
#include <chrono>

#include "core/state_refresh.h"
#include "device/http_transport.h"
#include "operations_fixture.h"

namespace {

using namespace korvel::testing;
using talvo_sim::FaultType;
using Clock = std::chrono::steady_clock;

class StopTest : public OperationsTest {
protected:
    int Receivers() const override { return 6; }
};

TEST_F(StopTest, StopEndsTheTransfersOfStalledReceiversAtOnce) {
    // Each refresh meets a receiver that answers too slowly to ever finish
    // within the request's 20 s: accepts and never answers, sends a byte a
    // second, sends a body that never ends, announces more than it sends.
    fleet.MakeUnresponsive(macs[0]);
    fleet.InjectFault(macs[1], "dev_state", Always(FaultType::Trickle, 1000));
    fleet.InjectFault(macs[2], "dev_state", Always(FaultType::Flood, 0));
    fleet.InjectFault(macs[3], "dev_state", Always(FaultType::WrongLength, 100));
    fleet.InjectFault(macs[4], "dev_state", Always(FaultType::Delay, 60000));
    // A background system update whose upload the receiver never answers.
    LogIn(macs[5]);
    SetStoredState(macs[5], ZR_QM_STATE_IDLE);
    fleet.InjectFault(macs[5], "upload", Always(FaultType::Silence));
    const std::string image = files.Write("uImage-JX.bin", std::string(20000, 'k'));
    MacSlots updated{macs[5]};
    ASSERT_EQ(ZR_QM_BatchDevSystemUpdate(updated.data(), 1, 1, image.c_str(), talvo_sim::Md5Hex("k").c_str()),
              ZR_QM_ERR_BATCH_PARTIAL);
    ASSERT_EQ(ZR_QM_UpdateAllDeviceState(), 0);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Eventually([&] { return CountOf(macs[i], "dev_state") == 1; })) << i;
    ASSERT_TRUE(Eventually([&] { return CountOf(macs[5], "upload") == 1; }));
    ASSERT_TRUE(RefreshRunning());

    const Clock::time_point start = Clock::now();
    EXPECT_EQ(ZR_QM_DeInit(), 0);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    // About a second: libcurl checks a transfer's progress once a second
    // while nothing arrives. Waiting for the receivers took 20 s and more.
    EXPECT_LT(took, std::chrono::seconds(3)) << took.count() << " ms";
}

// A refresh whose state query was answered 401 renews the session; when the
// stop cuts that renewal, the refresh must not count the device as missed.
TEST_F(StopTest, ARefreshCutByTheStopChangesNothing) {
    SetStoredState(macs[0], ZR_QM_STATE_IDLE);
    const korvel::RefreshRecord before = DeviceOf(macs[0])->Refresh();
    fleet.InjectFault(macs[0], "dev_state", Always(FaultType::Unauthorized));
    fleet.InjectFault(macs[0], "login", Always(FaultType::Silence));
    korvel::Device *device = DeviceOf(macs[0]).get();
    ASSERT_TRUE(device->StartRefresh([device] { korvel::RefreshDevice(*device); }));
    ASSERT_TRUE(Eventually([&] { return CountOf(macs[0], "login") == 1; }));

    korvel::StopTransfers();
    ASSERT_TRUE(Eventually([&] { return !device->RefreshRunning(); }));
    korvel::AllowTransfers();
    const korvel::RefreshRecord after = device->Refresh();
    EXPECT_EQ(after.state, before.state);
    EXPECT_EQ(after.missed, before.missed);
    EXPECT_EQ(after.online_since, before.online_since);
}

} // namespace
