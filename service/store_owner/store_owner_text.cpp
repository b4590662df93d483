// The lock file's text, the same on every platform: "pid N" and "api URL"
// lines.
#include "store_owner_text.h"

#include <cstdlib>
#include <sstream>

#include "store_owner.h"

namespace talvo {

std::string OwnerText(long pid, const std::string &api_url) {
    return "pid " + std::to_string(pid) + "\napi " + api_url + "\n";
}

// Unknown lines are skipped, and a later line overrides an earlier one. A missing or unreadable
// pid leaves 0, which FindStoreOwner replaces with the lock holder's pid.
StoreOwner ParseOwnerText(const std::string &text) {
    StoreOwner owner;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("pid ", 0) == 0) owner.pid = std::strtol(line.c_str() + 4, nullptr, 10);
        if (line.rfind("api ", 0) == 0) owner.api_url = line.substr(4);
    }
    return owner;
}

// Empty parts are left out: pid 0 with no URL gives "talvod owns the store files in DIR".
std::string DescribeOwner(const StoreOwner &owner, const std::string &dir) {
    std::string text = "talvod";
    if (owner.pid > 0) text += " (process " + std::to_string(owner.pid) + ")";
    text += " owns the store files in " + dir;
    if (!owner.api_url.empty()) text += "; reach it at " + owner.api_url;
    return text;
}

} // namespace talvo
