// What a start mends after a run that was killed in the middle of a save:
// groups lost between the device store's and the group store's write, and
// temporary files of saves that never finished.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "library_fixture.h"
#include "log_capture.h"

namespace {

using namespace korvel::testing;
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class StoreRecoveryTest : public LibraryTest {
protected:
    Names Members(const std::string &group) {
        DeviceInfo *devices = nullptr;
        Names macs;
        int count = ZR_QM_GetGroupDevList(group.c_str(), &devices);
        for (const DeviceInfo &info : TakeList(count, devices)) macs.emplace_back(info.Wired_MacAddr);
        return macs;
    }

    // Every managed device must show in the view of a listed group or of the
    // default group, which the front ends always show.
    std::set<std::string> VisibleDevices() {
        std::set<std::string> seen;
        Names groups = GroupNames();
        groups.push_back(kDefaultGroup);
        for (const std::string &group : groups)
            for (const std::string &mac : Members(group)) seen.insert(mac);
        return seen;
    }

    std::set<std::string> AllDevices() {
        Names macs = ManagedMacs();
        return {macs.begin(), macs.end()};
    }
};

// The two store files as a kill between the writes of a rename leaves them:
// the device store renamed, the group store not yet.
TEST_F(StoreRecoveryTest, ATornRenameKeepsEveryDeviceInSight) {
    Start();
    Manage({Record("aa:bb:cc:00:00:01"), Record("aa:bb:cc:00:00:02"), Record("aa:bb:cc:00:00:03"),
            Record("aa:bb:cc:00:00:04")});
    for (const char *group : {"Hall", "Floor 2", "Spare"}) ASSERT_EQ(ZR_QM_AddDevGroup(group), 0);
    ASSERT_EQ(ZR_QM_MoveDevToNewGroup("aa:bb:cc:00:00:01", "Floor 2"), 1);
    ASSERT_EQ(ZR_QM_MoveDevToNewGroup("aa:bb:cc:00:00:02", "Floor 2"), 1);
    ASSERT_EQ(ZR_QM_MoveDevToNewGroup("aa:bb:cc:00:00:03", "Hall"), 1);
    const std::string groups_before = cwd_.Read("GroupsInfo.ini");
    ASSERT_EQ(ZR_QM_ChangeGroupName("Floor 2", "Second floor"), 0);
    const std::string devices_after = cwd_.Read("DevsInfo.ini");
    ZR_QM_DeInit();
    cwd_.Write("DevsInfo.ini", devices_after);
    cwd_.Write("GroupsInfo.ini", groups_before);

    LogCapture log;
    Start();
    EXPECT_TRUE(log.Contains("group Second floor of device aa:bb:cc:00:00:01 is not in the group list, added to it "
                             "again."));
    EXPECT_EQ(GroupNames(), (Names{"Hall", "Floor 2", "Spare", "Second floor"})); // both names shown
    EXPECT_EQ(Members("Second floor"), (Names{"aa:bb:cc:00:00:01", "aa:bb:cc:00:00:02"}));
    EXPECT_TRUE(Members("Floor 2").empty());
    EXPECT_EQ(VisibleDevices(), AllDevices());
    EXPECT_NE(cwd_.Read("GroupsInfo.ini").find("Second floor"), std::string::npos); // saved at once

    ZR_QM_DeInit();
    log.Clear();
    Start();
    EXPECT_FALSE(log.Contains("added to it again")); // nothing left to mend
    EXPECT_EQ(GroupNames(), (Names{"Hall", "Floor 2", "Spare", "Second floor"}));
}

// Group stores that lost names in other ways: a name the device store holds
// for several devices comes back once, in device order; the default group is
// left to the front ends; a group store that is missing or no JSON at all
// gets the names back too.
TEST_F(StoreRecoveryTest, MissingGroupsComeBackOnceInDeviceOrder) {
    const std::string devices =
        DeviceStore({DeviceEntry("aa:bb:cc:00:00:01", "TALVO_HX", "B"), DeviceEntry("aa:bb:cc:00:00:02", "TALVO_HX"),
                     DeviceEntry("aa:bb:cc:00:00:03", "TALVO_HX", "A"), DeviceEntry("aa:bb:cc:00:00:04", "TALVO_HX", "B"),
                     DeviceEntry("aa:bb:cc:00:00:05", "TALVO_HX", kDefaultGroup)});
    struct Case {
        const char *what;
        std::string groups; // "" : no file
        Names listed;
    } cases[] = {
        {"one name lost", GroupStore({"A"}), {"A", "B"}},
        {"every name lost", GroupStore({}), {"B", "A"}},
        {"no group store", "", {"B", "A"}},
        {"group store no json", "{\"Group_Num\":2,\"Gro", {"B", "A"}},
    };
    for (const Case &c : cases) {
        for (const auto &entry : fs::directory_iterator(cwd_.Path())) fs::remove_all(entry.path());
        cwd_.Write("DevsInfo.ini", devices);
        if (!c.groups.empty()) cwd_.Write("GroupsInfo.ini", c.groups);
        Start();
        EXPECT_EQ(GroupNames(), c.listed) << c.what;
        EXPECT_EQ(VisibleDevices(), AllDevices()) << c.what;
        ZR_QM_DeInit();
    }
}

TEST_F(StoreRecoveryTest, TemporaryFilesOfUnfinishedSavesGoAtStart) {
    pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) _exit(0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const std::string dead = std::to_string(ended), own = std::to_string(getpid());

    const Names stale = {"DevsInfo.ini.tmp." + dead + ".0", "GroupsInfo.ini.tmp." + dead + ".17",
                         "AccountInfo.ini.tmp." + own + ".3"};
    const Names kept = {
        "DevsInfo.ini.tmp.1.4",          // process 1 runs: its save may be under way
        "DevsInfo.ini.tmp.notes",        // not a name a save writes
        "DevsInfo.ini.tmp." + dead,      // no counter
        "Other.ini.tmp." + dead + ".0",  // not a store
        "DevsInfo.ini.bad-20240101-000000",
    };
    for (const std::string &name : stale) cwd_.Write(name, "{\"Dev_Num\":1,\"Devi");
    for (const std::string &name : kept) cwd_.Write(name, "x");

    LogCapture log;
    Start();
    for (const std::string &name : stale) {
        EXPECT_FALSE(fs::exists(cwd_.File(name))) << name;
        EXPECT_TRUE(log.Contains(name + " removed, left by a save that did not finish.")) << name;
    }
    for (const std::string &name : kept) EXPECT_TRUE(fs::exists(cwd_.File(name))) << name;
}

} // namespace
