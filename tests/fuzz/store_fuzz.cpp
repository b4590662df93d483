// Fuzzes the three store files as a start loads them: whatever they hold, the
// load must not crash, every loaded device must show in a group view, "admin"
// must be able to log in, and what the load then saves must load again to
// the same registry, groups and accounts.
//
// Input: the device store, the group store and the account store, split as
// FuzzedDataProvider's random-length strings do (a backslash followed by any
// other byte ends a part; two backslashes are one). An empty part is a
// missing file.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/manager.h"
#include "fuzz_folder.h"

namespace {

void WriteFile(const char *name, const std::string &content) {
    if (content.empty()) return;
    std::ofstream(name, std::ios::binary) << content;
}

// What a load gave: devices (MAC and group), groups, accounts.
struct Loaded {
    std::vector<std::string> devices, groups, accounts;
    bool operator==(const Loaded &) const = default;
};

Loaded LoadOnce() {
    korvel::Manager manager;
    manager.LoadStores();
    Loaded loaded;
    loaded.groups = manager.Groups().Names();
    for (const DeviceInfo &info : manager.Managed().Snapshots()) {
        const std::string group = info.Device_Group;
        bool shown = group == korvel::kDefaultGroupName || manager.Groups().Contains(group.c_str());
        if (!shown) std::abort(); // out of every group view
        loaded.devices.push_back(std::string(info.Wired_MacAddr) + " in " + group);
    }
    for (const UserAccount &account : manager.Accounts().All()) loaded.accounts.emplace_back(account.User_Name);
    if (!manager.Accounts().Contains("admin")) std::abort();
    // Every store rewritten from what was loaded.
    manager.Store().SaveDevices();
    manager.Store().SaveGroups();
    manager.Store().SaveAccounts();
    return loaded;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    korvel::fuzzing::EnterPrivateFolder("store_fuzz", argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string devices = input.ConsumeRandomLengthString();
    const std::string groups = input.ConsumeRandomLengthString();
    const std::string accounts = input.ConsumeRemainingBytesAsString();
    korvel::fuzzing::EmptyFolder();
    WriteFile("DevsInfo.ini", devices);
    WriteFile("GroupsInfo.ini", groups);
    WriteFile("AccountInfo.ini", accounts);

    const Loaded first = LoadOnce();
    if (!(LoadOnce() == first)) std::abort(); // what was saved loads the same
    return 0;
}
