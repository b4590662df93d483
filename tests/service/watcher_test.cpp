// Change detection on registry reads shaped as the library gives them: the
// states its refreshes store (with its debounce), its counters and records.
#include <gtest/gtest.h>

#include <cstring>

#include "fleet_watcher.h"

namespace talvod {
namespace {

// Kinds keeps only the characters from index 15 on, so these MACs appear as "0A" and "0B" in the
// expected event lists.
constexpr const char *kA = "02:54:56:00:00:0A";
constexpr const char *kB = "02:54:56:00:00:0B";

// A fleet as the library shows it, read once before every refresh round.
class FakeRounds {
public:
    // The watcher starts from the remembered entries, and `period` is the gap in milliseconds
    // between one read and the next.
    explicit FakeRounds(std::int64_t period_ms, std::vector<DeviceMemory> remembered = {})
        : watcher(remembered), period(period_ms) {}

    // The returned reference points into `fleet`, so a later Add may move it; callers use it at
    // once or fetch the device again with Get.
    Observed &Add(const char *mac, int state = ZR_QM_STATE_IDLE) {
        Observed device;
        std::strcpy(device.info.Wired_MacAddr, mac);
        std::strcpy(device.info.Device_Type, "TALVO_JX");
        std::strcpy(device.info.Wired_IpAddr, "127.0.0.1");
        std::strcpy(device.info.Device_Ver, "V2.1.0");
        device.state = state;
        fleet.push_back(device);
        return fleet.back();
    }
    // Searches by MAC string, so a test that asks for a device it never added fails with the
    // thrown out_of_range.
    Observed &Get(const char *mac) {
        for (Observed &device : fleet) {
            if (std::strcmp(device.info.Wired_MacAddr, mac) == 0) return device;
        }
        throw std::out_of_range(mac);
    }
    // The start: a registry read, then the first round.
    ScanChanges Start() {
        // Unlike Tick, this read passes false, and the tests expect its result to carry no settled
        // time; only added and removed events come from it.
        ScanChanges changes = watcher.Scan(fleet, now, false);
        // The round started here is round 1, the round that the first Tick's read reports on.
        watcher.RoundStarted(now);
        starts.push_back(now);
        return changes;
    }
    // One period later: the read that sees the last round, then the next
    // round. Answering receivers' run times move on.
    ScanChanges Tick() {
        // The clock moves first, so the read below carries the time one period after the round it
        // sees.
        now += period;
        // Only receivers that are online and in `answering` advance: at 5000 ms RunTime grows by 5
        // a tick, but at 250 ms it grows by 250 / 1000 = 0.
        for (Observed &device : fleet) {
            if (IsOnlineState(device.state) && answering.count(device.info.Wired_MacAddr)) {
                device.info.RunTime += static_cast<std::uint32_t>(period / 1000);
            }
        }
        // Every read after the start passes true and reports on the round started one period
        // earlier.
        ScanChanges changes = watcher.Scan(fleet, now, true);
        watcher.RoundStarted(now);
        starts.push_back(now);
        return changes;
    }
    // Ticks `count` times and gathers the events.
    std::vector<Event> Ticks(int count) {
        std::vector<Event> events;
        for (int i = 0; i < count; ++i) {
            for (Event &event : Tick().events) events.push_back(std::move(event));
        }
        return events;
    }
    // Rounds count from 1: round 1 is the one Start began, at starts[0].
    std::int64_t RoundStart(std::size_t round) const { return starts.at(round - 1); }

    FleetWatcher watcher;
    std::vector<Observed> fleet;
    // Both receivers answer from the start, so their run times move with every tick until a test
    // removes one.
    std::set<std::string> answering{kA, kB};
    std::vector<std::int64_t> starts;
    std::int64_t now = 1000000;
    std::int64_t period;
};

// An event MAC shorter than 16 characters would make substr throw; the fixture MACs are 17 long.
std::vector<std::string> Kinds(const std::vector<Event> &events) {
    std::vector<std::string> kinds;
    for (const Event &event : events) kinds.push_back(event.mac.substr(15) + " " + event.kind);
    return kinds;
}

TEST(FleetWatcherTest, NewDevicesAreAddedAndCountFromTheirFirstRefresh) {
    FakeRounds rounds(5000);
    rounds.Add(kA);
    rounds.Add(kB, ZR_QM_STATE_OFFLINE);
    ScanChanges start = rounds.Start();
    EXPECT_EQ(Kinds(start.events), (std::vector<std::string>{"0A added", "0B added"}));
    EXPECT_FALSE(start.settled.has_value());
    EXPECT_FALSE(rounds.watcher.Find(kA)->reachable.has_value()) << "not refreshed yet";

    ScanChanges first = rounds.Tick();
    // The first Tick settles round 1, so `settled` is the time Start ran and not the later read's
    // time.
    EXPECT_EQ(first.settled, rounds.RoundStart(1));
    ASSERT_EQ(Kinds(first.events), (std::vector<std::string>{"0A online", "0B offline"}));
    // State changes are timed at the start of the round they were first seen in, here round 1.
    EXPECT_EQ(first.events[0].time, rounds.RoundStart(1));
    EXPECT_EQ(first.events[0].new_value, "idle");
    EXPECT_EQ(first.devices.size(), 2u);
    EXPECT_TRUE(*rounds.watcher.Find(kA)->reachable);
    // With nothing changing and both receivers answering, later reads add no events.
    EXPECT_TRUE(rounds.Ticks(3).empty());
}

TEST(FleetWatcherTest, ADropCountsFromItsFirstMissedRefresh) {
    // At 250 ms RunTime never moves, since 250 / 1000 is 0, yet the drop must still be timed at
    // the same round.
    for (std::int64_t period : {5000, 250}) {
        FakeRounds rounds(period);
        rounds.Add(kA);
        rounds.Start();
        // Start began round 1 and these three reads see rounds 1 to 3, leaving round 4 started,
        // the first that A misses.
        rounds.Ticks(3); // rounds 1 to 3 answered
        rounds.answering.erase(kA);
        // The library keeps the device online over two misses (rounds 4 and 5).
        EXPECT_TRUE(rounds.Ticks(2).empty());
        rounds.Get(kA).state = ZR_QM_STATE_OFFLINE; // the third, round 6
        std::vector<Event> drop = rounds.Ticks(1);
        ASSERT_EQ(Kinds(drop), std::vector<std::string>{"0A offline"}) << period;
        // Rounds 4, 5 and 6 were missed, and the event is dated at the first of them, round 4, not
        // at round 6 where the state turned offline.
        EXPECT_EQ(drop[0].time, rounds.RoundStart(4)) << period;
        EXPECT_EQ(drop[0].old_value, "idle");
        EXPECT_FALSE(*rounds.watcher.Find(kA)->reachable);

        // After Ticks(7) round 7 has started, and it is the round the next read sees; the SHARE
        // state is shown as "casting".
        rounds.Get(kA).state = ZR_QM_STATE_SHARE; // round 7 found it back
        rounds.answering.insert(kA);
        std::vector<Event> back = rounds.Ticks(1);
        ASSERT_EQ(Kinds(back), std::vector<std::string>{"0A online"});
        EXPECT_EQ(back[0].time, rounds.RoundStart(7));
        EXPECT_EQ(back[0].new_value, "casting");
    }
}

TEST(FleetWatcherTest, AReceiverThatHangsItsRefreshesCountsFromItsLastAnswer) {
    FakeRounds rounds(5000);
    rounds.Add(kA);
    rounds.Start();
    rounds.Ticks(3);
    rounds.answering.erase(kA);
    // Eight silent reads while the state still says online give no event, and the drop is still
    // dated at round 4 once it comes.
    EXPECT_TRUE(rounds.Ticks(8).empty()) << "its refreshes wait for their time-out";
    rounds.Get(kA).state = ZR_QM_STATE_OFFLINE;
    std::vector<Event> drop = rounds.Ticks(1);
    ASSERT_EQ(drop.size(), 1u);
    EXPECT_EQ(drop[0].time, rounds.RoundStart(4));
}

TEST(FleetWatcherTest, StandbyIsReachableAndItsBlipsMakeNoEvent) {
    FakeRounds rounds(5000);
    rounds.Add(kA, ZR_QM_STATE_STANDBY);
    rounds.Start();
    // A standby receiver counts as reachable, so its first refresh gives an online event.
    ASSERT_EQ(Kinds(rounds.Ticks(1)), std::vector<std::string>{"0A online"});
    Observed &a = rounds.Get(kA);
    // The library takes a standby receiver offline at once; one or two
    // rounds of that are a blip.
    for (int misses : {1, 2}) {
        a.state = ZR_QM_STATE_OFFLINE;
        EXPECT_TRUE(rounds.Ticks(misses).empty()) << misses;
        // One or two offline reads leave the stored reachability true.
        EXPECT_TRUE(*rounds.watcher.Find(kA)->reachable);
        a.state = ZR_QM_STATE_STANDBY;
        EXPECT_TRUE(rounds.Ticks(1).empty()) << misses;
    }
    a.state = ZR_QM_STATE_UNKNOWN;
    std::size_t first_miss = rounds.starts.size(); // the round the next read sees
    // Here Start plus six ticks left seven starts, so first_miss is 7; the three reads see rounds
    // 7, 8 and 9, and only the third gives the offline event, dated round 7.
    std::vector<Event> drop = rounds.Ticks(3);
    ASSERT_EQ(Kinds(drop), std::vector<std::string>{"0A offline"});
    EXPECT_EQ(drop[0].time, rounds.RoundStart(first_miss));
    // The old value is the last reachable state, standby, not the offline blips between.
    EXPECT_EQ(drop[0].old_value, "standby");
    EXPECT_EQ(drop[0].new_value, "unknown");
}

TEST(FleetWatcherTest, RebootsVersionsAddressesAndRemovals) {
    FakeRounds rounds(5000);
    rounds.Add(kA);
    rounds.Add(kB);
    rounds.Start();
    rounds.Ticks(1);
    Observed &a = rounds.Get(kA);
    a.info.RebootCount = 1;
    std::strcpy(a.info.Device_Ver, "V2.2.0");
    std::strcpy(rounds.Get(kB).info.Wired_IpAddr, "0.0.0.0"); // handed its address over
    std::vector<Event> events = rounds.Ticks(1);
    // In the same read A's version change is expected before its reboot, and A's events before
    // B's.
    ASSERT_EQ(Kinds(events), (std::vector<std::string>{"0A version", "0A reboot", "0B address"}));
    EXPECT_EQ(events[0].old_value, "V2.1.0");
    EXPECT_EQ(events[0].new_value, "V2.2.0");
    // The reboot event carries the counts before and after, 0 and 1, as text.
    EXPECT_EQ(events[1].old_value, "0");
    EXPECT_EQ(events[1].new_value, "1");
    EXPECT_EQ(events[2].new_value, "0.0.0.0");
    EXPECT_EQ(rounds.watcher.Find(kA)->reboots, 1);

    // B was added second, so index 1 is B.
    rounds.fleet.erase(rounds.fleet.begin() + 1);
    // A read that no longer lists a known device gives a removed event and drops its entry.
    EXPECT_EQ(Kinds(rounds.watcher.Scan(rounds.fleet, rounds.now, false).events), std::vector<std::string>{"0B removed"});
    EXPECT_EQ(rounds.watcher.Find(kB), nullptr);
    rounds.Add(kB);
    EXPECT_EQ(Kinds(rounds.watcher.Scan(rounds.fleet, rounds.now, false).events), std::vector<std::string>{"0B added"});
    // Of the two reads after B's return, only one gives an event: B's online, while A stays quiet.
    EXPECT_EQ(Kinds(rounds.Ticks(2)), std::vector<std::string>{"0B online"}) << "counts again after its refresh";
}

TEST(FleetWatcherTest, ANewRunGoesOnFromWhatTheHistoryRemembers) {
    DeviceMemory a;
    a.mac = kA;
    a.model = "TALVO_JX";
    a.address = "127.0.0.1";
    a.version = "V2.1.0";
    a.reboots = 4;
    a.reachable = true;
    // state_since and first_seen are kept as remembered, as the end of the test checks.
    a.state_since = 5000;
    a.first_seen = 1000;
    DeviceMemory b = a;
    b.mac = kB;
    DeviceMemory gone = a;
    gone.mac = "02:54:56:00:00:0C";

    // C is remembered but not in the fleet, so the start read reports it removed.
    FakeRounds rounds(5000, {a, b, gone});
    // RebootCount 0 on the start read gives no reboot event; only a later rise counts.
    rounds.Add(kA).info.RebootCount = 0;
    rounds.Add(kB, ZR_QM_STATE_OFFLINE);
    ScanChanges start = rounds.Start();
    EXPECT_EQ(Kinds(start.events), std::vector<std::string>{"0C removed"}) << "removed while no service watched";
    rounds.Get(kA).info.RebootCount = 1;
    std::vector<Event> first = rounds.Ticks(1);
    ASSERT_EQ(Kinds(first), (std::vector<std::string>{"0A reboot", "0B offline"}))
        << "A is reachable as before: no event";
    // The remembered count 4 plus the library's new count 1 gives 5.
    EXPECT_EQ(first[0].new_value, "5") << "reboots add up over the runs";
    // B was remembered as reachable, yet its offline event has an empty old value.
    EXPECT_EQ(first[1].old_value, "");
    EXPECT_EQ(rounds.watcher.Find(kA)->state_since, 5000);
    EXPECT_EQ(rounds.watcher.Find(kA)->first_seen, 1000);
}

} // namespace
} // namespace talvod
