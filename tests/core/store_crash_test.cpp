// Crash consistency of the stores: a child process changes a store of a few
// thousand devices in a loop (aliases, moves, group renames and deletions,
// accounts) and is killed at random moments. After every kill the three
// files are whole, the next start loads every device, shows every device in
// some group view, keeps no file aside as broken and leaves no temporary file.
//
// KORVEL_CRASH_KILLS sets the number of kills (default 30), KORVEL_CRASH_SEED
// the random seed (printed, so a failure can be replayed).
#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "library_fixture.h"

namespace {

using namespace korvel::testing;
namespace fs = std::filesystem;

constexpr int kDevices = 2000;
constexpr int kGroups = 8;

int Setting(const char *name, int fallback) {
    const char *text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atoi(text) : fallback;
}

std::string MacOf(int i) {
    char mac[18];
    std::snprintf(mac, sizeof mac, "02:54:58:00:%02x:%02x", (i >> 8) & 0xFF, i & 0xFF);
    return mac;
}

// The child: changes the stores until it is killed. Never returns.
[[noreturn]] void ChangeUntilKilled(unsigned seed) {
    if (ZR_QM_Init() != 0 || ZR_QM_Login("admin", "pelun") != 0) _exit(3);
    std::minstd_rand random(seed);
    for (int n = 0;; ++n) {
        const std::string mac = MacOf(static_cast<int>(random() % kDevices));
        std::vector<std::string> groups = GroupNames();
        const std::string group = groups.empty() ? "" : groups[random() % groups.size()];
        // Renames most often: they write two stores, and a kill between the
        // two writes is what the next start must mend.
        switch (random() % 10) {
        case 0: ZR_QM_SaveDevAlias(mac.c_str(), ("alias " + std::to_string(n)).c_str()); break;
        case 1: ZR_QM_MoveDevToNewGroup(mac.c_str(), group.c_str()); break;
        case 2:
            if (groups.size() > 2) ZR_QM_DelDevGroup(group.c_str());
            ZR_QM_AddDevGroup(("group " + std::to_string(n)).c_str());
            break;
        case 3: ZR_QM_AddUser(("user" + std::to_string(n % 16)).c_str(), "pw", 2); break;
        case 4: ZR_QM_DelUser(("user" + std::to_string(random() % 16)).c_str()); break;
        default: ZR_QM_ChangeGroupName(group.c_str(), ("group " + std::to_string(n)).c_str()); break;
        }
    }
}

// The number of entries of the file's array, or -1 when the file is no
// JSON or its count differs from its array.
int WholeEntries(const std::string &text, const char *count_key, const char *array_key) {
    cJSON *root = cJSON_Parse(text.c_str());
    int entries = -1;
    const cJSON *count = cJSON_GetObjectItemCaseSensitive(root, count_key);
    if (cJSON_IsNumber(count)) {
        const cJSON *array = cJSON_GetObjectItemCaseSensitive(root, array_key);
        int held = array == nullptr ? 0 : cJSON_GetArraySize(array);
        if (held == count->valueint) entries = held;
    }
    cJSON_Delete(root);
    return entries;
}

std::vector<std::string> FilesWith(const fs::path &folder, const std::string &fragment) {
    std::vector<std::string> found;
    for (const auto &entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.find(fragment) != std::string::npos) found.push_back(name);
    }
    return found;
}

std::set<std::string> VisibleDevices() {
    std::set<std::string> seen;
    std::vector<std::string> groups = GroupNames();
    groups.push_back(kDefaultGroup); // the front ends always show it
    for (const std::string &group : groups) {
        DeviceInfo *devices = nullptr;
        int count = ZR_QM_GetGroupDevList(group.c_str(), &devices);
        for (const DeviceInfo &info : TakeList(count, devices)) seen.insert(info.Wired_MacAddr);
    }
    return seen;
}

TEST(StoreCrashTest, KillsInTheMiddleOfChangesLeaveStoresThatLoadWhole) {
    WorkingDirectory cwd;
    std::vector<std::string> entries, groups;
    for (int g = 0; g < kGroups; ++g) groups.push_back("group " + std::to_string(g));
    for (int i = 0; i < kDevices; ++i) entries.push_back(DeviceEntry(MacOf(i), "TALVO_JX", groups[i % kGroups]));
    cwd.Write("DevsInfo.ini", DeviceStore(entries));
    cwd.Write("GroupsInfo.ini", GroupStore(groups));
    cwd.Write("AccountInfo.ini", "{\"Account_Num\":1,\"Accounts\":[{\"User_Name\":\"admin\",\"User_Pwd\":\"" +
                                     kAdminPwdMd5 + "\",\"User_Type\":0}]}");

    const int kills = Setting("KORVEL_CRASH_KILLS", 30);
    const unsigned seed = static_cast<unsigned>(
        Setting("KORVEL_CRASH_SEED", static_cast<int>(std::random_device{}() & 0x7FFFFFFF)));
    std::printf("%d kills, seed %u\n", kills, seed);
    std::minstd_rand random(seed);
    int torn = 0;
    for (int kill_number = 1; kill_number <= kills && !HasFailure(); ++kill_number) {
        SCOPED_TRACE("kill " + std::to_string(kill_number) + ", seed " + std::to_string(seed));
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) ChangeUntilKilled(seed + static_cast<unsigned>(kill_number));
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + random() % 600));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
        torn += !FilesWith(cwd.Path(), ".tmp.").empty();

        EXPECT_EQ(WholeEntries(cwd.Read("DevsInfo.ini"), "Dev_Num", "Devices"), kDevices);
        EXPECT_GE(WholeEntries(cwd.Read("GroupsInfo.ini"), "Group_Num", "Groups"), 0);
        EXPECT_GE(WholeEntries(cwd.Read("AccountInfo.ini"), "Account_Num", "Accounts"), 1);

        ASSERT_EQ(ZR_QM_Init(), 0);
        EXPECT_EQ(ManagedDevices().size(), static_cast<size_t>(kDevices));
        EXPECT_EQ(VisibleDevices().size(), static_cast<size_t>(kDevices));
        EXPECT_EQ(ZR_QM_Login("admin", "pelun"), 0);
        EXPECT_EQ(FilesWith(cwd.Path(), ".tmp."), std::vector<std::string>{});
        EXPECT_EQ(FilesWith(cwd.Path(), ".bad-"), std::vector<std::string>{});
        ZR_QM_DeInit();
    }
    std::printf("%d of %d kills came in the middle of a save\n", torn, kills);
}

} // namespace
