/*
 * Carries out one device's part of a job through the library's per-device calls, and checks a
 * job's file before it is sent. RunOnDevice sends a reboot down its own fallback path. For every
 * other operation it logs in first and then dispatches by operation name in LoggedIn. FileProblem
 * first requires a regular file. It then checks the name: screen images need a .jpg suffix, and
 * other files must match the name in the model's product information.
 */
#include "jobs/device_work.h"

#include <korvel.h>
#include <sys/stat.h>

#include <cstring>

#include "jobs/job_spec.h"

namespace talvod {
namespace {

// Selectors handed to the library: which screen an image replaces, and which part a system update
// writes.
constexpr int kScreenStartup = 0, kScreenStandby = 1;
constexpr int kKernel = 1, kFileSystem = 2;

std::string FileName(const std::string &path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Returns 0 when either path is accepted. A failed login and a failed HTTP reboot both fall
// through to ZR_QM_DeviceReboot_Ex, so in those cases its code is the result.
int Reboot(const char *mac) {
    // Over HTTP first, then over the TCP command, which needs no session.
    int result = ZR_QM_LoginDevice(mac, nullptr, nullptr);
    if (result == 0) result = ZR_QM_DeviceReboot(mac);
    return result == 0 ? 0 : ZR_QM_DeviceReboot_Ex(mac);
}

int LoggedIn(const JobSpec &spec, const char *mac) {
    const std::string &op = spec.operation;
    if (op == "reset") return ZR_QM_DeviceFactoryReset(mac);
    if (op == "wifi-on" || op == "wifi-off") return ZR_QM_SetDeviceWifi(mac, op == "wifi-on" ? 1 : 0);
    // An unknown command word is passed on as -1 for the library to reject; ReadOperation admits
    // only the known words.
    if (op == "control") return ZR_QM_DeviceContol(mac, ControlCommand(spec.command).value_or(-1));
    if (op == "startup-image" || op == "standby-image") {
        return ZR_QM_SetDeviceScreen(mac, op == "startup-image" ? kScreenStartup : kScreenStandby, spec.file.c_str());
    }
    if (op == "kernel" || op == "filesystem") {
        return ZR_QM_DevSystemUpdate(mac, op == "kernel" ? kKernel : kFileSystem, spec.file.c_str());
    }
    if (op == "upgrade") return ZR_QM_UpgradeDevice(mac, spec.file.c_str());
    if (op == "password") {
        // The batch call takes an array of fixed-size MAC texts. Zero-initialising the slot and
        // copying at most its size minus one bytes keeps the text terminated.
        ZR_QM_MacText slot{};
        std::strncpy(slot, mac, sizeof slot - 1);
        return ZR_QM_BatchSetDeviceLoginPWD(&slot, 1, spec.current_password.c_str(), spec.new_password.c_str());
    }
    // Any other operation name yields a parameter error after the login, without sending a
    // command.
    return ZR_QM_ERR_PARAM;
}

} // namespace

// A reboot goes its own way. Every other operation needs a successful login first, and a failed
// login's code is returned unchanged.
int RunOnDevice(const JobSpec &spec, const std::string &mac) {
    if (spec.operation == "reboot") return Reboot(mac.c_str());
    int login = ZR_QM_LoginDevice(mac.c_str(), nullptr, nullptr);
    return login == 0 ? LoggedIn(spec, mac.c_str()) : login;
}

std::string FileMissing(const std::string &path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return "the file " + path + " is missing or no regular file";
    }
    return "";
}

std::string FileProblem(const JobSpec &spec, const std::string &model) {
    if (std::string missing = FileMissing(spec.file); !missing.empty()) return missing;
    std::string name = FileName(spec.file);
    if (spec.operation == "startup-image" || spec.operation == "standby-image") {
        // The suffix check is case-sensitive, and the name must be longer than the suffix. For
        // example, "a.jpg" passes, while ".jpg" alone and "A.JPG" both fail.
        bool jpg = name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0;
        return jpg ? "" : "the image must be a .jpg file";
    }
    ProductInfo product{};
    if (ZR_QM_GetProductInfo(model.c_str(), &product) != 0) return "the model " + model + " is unknown";
    const char *expected = spec.operation == "upgrade"  ? product.upgrade_file
                           : spec.operation == "kernel" ? product.kernel_file
                                                        : product.filesystem_file;
    // When the product information gives an empty expected name, any file name is accepted.
    if (expected[0] != '\0' && name != expected) {
        return "the file for " + model + " is named " + expected + ", not " + name;
    }
    return "";
}

} // namespace talvod
