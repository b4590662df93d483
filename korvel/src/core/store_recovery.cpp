// What a start mends after a run that ended in the middle of a save: the
// temporary files of saves that never finished, and groups that a device
// names but the group list lost (a rename or deletion writes the device store
// first, then the group store; a stop between the two leaves such a device).
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/log.h"
#include "core/stores.h"
#include "core/text.h"
#include "platform/process.h"

#define KORVEL_LOG_UNIT "TALVOMgr"

namespace korvel {
namespace {

// The process id in "<store>.tmp.<pid>.<n>", the name the mapping component
// gives a file while it writes a store; false for any other name.
bool TemporaryFileOf(const std::string &file, const char *store, unsigned long &pid) {
    const std::string prefix = std::string(store) + ".tmp.";
    if (file.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string rest = file.substr(prefix.size());
    const size_t dot = rest.find('.');
    auto all_digits = [](const std::string &text) {
        if (text.empty() || text.size() > 10) return false;
        for (unsigned char c : text)
            if (!std::isdigit(c)) return false;
        return true;
    };
    if (dot == std::string::npos || !all_digits(rest.substr(0, dot)) || !all_digits(rest.substr(dot + 1)))
        return false;
    pid = static_cast<unsigned long>(std::strtoull(rest.c_str(), nullptr, 10));
    return true;
}

// No save of this process runs while the stores load, so its own id marks a
// leftover too (of an earlier process that had the same id). A file of a
// process that still runs may be its save in progress in a shared folder.
bool LeftOver(unsigned long pid) {
    return pid == platform::CurrentProcessId() || !platform::ProcessRunning(pid);
}

} // namespace

void Stores::RemoveStaleTemporaryFiles() {
    std::error_code error;
    std::vector<std::string> stale;
    for (std::filesystem::directory_iterator it(".", error), end; !error && it != end; it.increment(error)) {
        const std::string file = it->path().filename().string();
        for (const char *store : {kDeviceStoreName, kGroupStoreName, kAccountStoreName}) {
            unsigned long pid = 0;
            if (TemporaryFileOf(file, store, pid) && LeftOver(pid)) stale.push_back(file);
        }
    }
    for (const std::string &file : stale) {
        std::error_code removed;
        if (std::filesystem::remove(file, removed)) {
            KLOG("[%s]:[%d] %s removed, left by a save that did not finish.\n", file.c_str());
        } else {
            KLOG("[%s]:[%d] %s, left by a save that did not finish, cannot be removed (%s).\n", file.c_str(),
                 removed.message().c_str());
        }
    }
}

void Stores::RestoreMissingGroups() {
    bool restored = false;
    for (const DeviceMgr::DevicePtr &device : managed_.Devices()) {
        const std::string group = device->Group();
        // The front ends keep the default group in the list themselves.
        if (group.empty() || group == kDefaultGroupName || groups_.Contains(group.c_str())) continue;
        if (groups_.Add(group.c_str()) != 0) continue;
        KLOG("[%s]:[%d] group %s of device %s is not in the group list, added to it again.\n", group.c_str(),
             device->Mac().c_str());
        restored = true;
    }
    if (restored) SaveGroups();
}

} // namespace korvel
