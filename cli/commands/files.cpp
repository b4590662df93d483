// Files for receivers: start-up and standby images, firmware packages and
// system updates (kernel, file system). Each file is checked against the
// receivers' models before anything is sent; installs are followed through
// the progress exports until they finish.
#include <sys/stat.h>

#include <korvel.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "common/command.h"
#include "common/device_jobs.h"
#include "common/encoding.h"
#include "common/failure.h"
#include "common/file_rules.h"
#include "common/native_path.h"

namespace talvoctl {
namespace {

constexpr std::size_t kLongestPath = 1023; // the library's file contexts hold 1024 bytes
constexpr auto kProgressPoll = std::chrono::milliseconds(500);
// Three failing progress readings in a row end the follow; any good reading resets the count.
constexpr int kProgressFailuresInARow = 3;
// 4u << 20 is 4,194,304 bytes and 15u << 20 is 15,728,640, the 4 MB and 15 MB named in the
// messages.
constexpr std::uint64_t kKernelLargest = 4u << 20, kFileSystemLargest = 15u << 20;

// A file named on the command line: its path as typed (UTF-8, for its name
// and extension) and as the file functions and the library read it.
struct FileArgument {
    // The path as typed, used for messages and for the name and extension checks.
    std::string path;
    // The same path in the system's encoding, used for stat, for reading and by the library.
    std::string native;
    // Taken from stat, before the file is read.
    std::uint64_t size = 0;
};

// The file with its size; throws when it cannot be read. The path goes to
// the library as the file system names it (it is no record text).
FileArgument CheckedFile(const std::string &path) {
    // NativePath yields no value when a character cannot be represented.
    std::optional<std::string> native = NativePath(path);
    if (!native) throw ParameterFailure("the file path \"" + path + "\" cannot be written in this system's code page");
    // 1023 bytes leave one byte for the terminator in a 1024-byte context.
    if (native->size() > kLongestPath) throw ParameterFailure("the file path is longer than 1023 bytes");
    struct stat status {};
    // A directory or other non-regular file is reported as a file-open failure, like a missing
    // one.
    if (stat(native->c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        throw Failure(ZR_QM_ERR_FILE_OPEN, path);
    }
    return {path, *native, static_cast<std::uint64_t>(status.st_size)};
}

std::string ReadFile(const FileArgument &file) {
    std::ifstream in(file.native, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    // A stream that failed without reaching end of file is a read failure; the file is read whole.
    if (!in && !in.eof()) throw Failure(ZR_QM_ERR_FILE_READ, file.path);
    return content.str();
}

std::set<std::string> ModelsOf(const Targets &targets) {
    std::set<std::string> models;
    // Only online devices count, so offline targets never affect the model checks.
    for (const DeviceInfo &device : targets.online) models.insert(FieldToUtf8(device.Device_Type));
    return models;
}

// The one model of the devices that will receive the file, with its file
// names. Files for the system differ per model, so mixed models are refused.
ProductInfo CommonProduct(const Targets &targets) {
    std::set<std::string> models = ModelsOf(targets);
    // Two models among the online targets give "the devices are of 2 models".
    if (models.size() > 1) {
        throw ParameterFailure("the devices are of " + std::to_string(models.size()) +
                               " models; send this file to devices of one model (--group, or MACs)");
    }
    ProductInfo product{};
    // With no online device, no product lookup is made.
    if (models.empty()) return product;
    // A model the library does not know is a device-type failure.
    if (ZR_QM_GetProductInfo(models.begin()->c_str(), &product) != 0) {
        throw Failure(ZR_QM_ERR_DEV_TYPE, *models.begin());
    }
    return product;
}

void RequireFileName(const std::string &path, const char *expected, const ProductInfo &product) {
    // An empty expected name means the model sets no name rule.
    if (expected[0] != '\0' && FileNameOf(path) != expected) {
        throw ParameterFailure("the file for " + std::string(product.dev_type) + " is named " + expected + ", not " +
                               FileNameOf(path));
    }
}

// Follows an install until the receiver reports 100: the progress export's
// result is the progress, or an error; a few errors in a row end it.
int FollowInstall(const std::function<int()> &read_progress, JobProgress &progress,
                  std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    int failures = 0;
    for (;;) {
        // A reading of 100 or more ends with success. For readings 40, -5, 60, 100, progress shows
        // 40 and then 60, the error count resets, and the result is 0. Three errors such as -5,
        // -5, -5 return -5.
        int percent = read_progress();
        if (percent >= 100) {
            progress.percent = 100;
            return 0;
        }
        if (percent >= 0) {
            failures = 0;
            progress.percent = percent;
        } else if (++failures >= kProgressFailuresInARow) {
            return percent;
        }
        // The deadline is checked only after a reading, so a reading of 100 taken just at the
        // limit still counts as success.
        if (std::chrono::steady_clock::now() >= deadline) return ZR_QM_ERR_TIMEOUT;
        std::this_thread::sleep_for(kProgressPoll);
    }
}

std::chrono::milliseconds InstallLimit(const Context &context) {
    std::optional<std::string> text = context.args.Value("timeout");
    // Fifteen minutes is the 900 seconds given in the help text.
    if (!text) return std::chrono::minutes(15);
    try {
        std::size_t used = 0;
        // The whole text must be a number from 1 to 86400, so "0" or "90s" is refused.
        long seconds = std::stol(*text, &used);
        if (used == text->size() && seconds > 0 && seconds <= 86400) return std::chrono::seconds(seconds);
    } catch (const std::exception &) {
    }
    throw UsageFailure("--timeout takes seconds from 1 to 86400");
}

const OptionDef kTimeoutOption{"timeout", 't', "SECONDS", "longest wait for a receiver's install (900)"};

void RunScreen(Context &context) {
    std::vector<std::string> words = context.args.AtLeast(0, 2, "screen startup|standby FILE " +
                                                                   std::string(kTargetsSynopsis));
    if (words[0] != "startup" && words[0] != "standby") throw UsageFailure("screen takes startup or standby");
    ScreenKind kind = words[0] == "startup" ? ScreenKind::Startup : ScreenKind::Standby;
    const FileArgument file = CheckedFile(words[1]);
    if (ExtensionOf(file.path) != "jpg") throw ParameterFailure("the image must be a .jpg file");
    Targets targets = ResolveTargets(context, {words.begin() + 2, words.end()});
    std::optional<ImageSize> pixels;
    // Models without a size limit for this screen kind are skipped.
    for (const std::string &model : ModelsOf(targets)) {
        std::optional<std::uint64_t> limit = ScreenSizeLimit(model, kind);
        if (!limit) continue;
        // The file is read at most once, and only when it is within some model's limit. A file too
        // large for every limit is checked with an empty ImageSize.
        if (!pixels && file.size <= *limit) pixels = JpegSize(ReadFile(file));
        if (auto violation = ScreenRuleViolation(model, kind, file.size, pixels.value_or(ImageSize{}))) {
            throw ParameterFailure(*violation);
        }
    }
    // The library receives the enum's underlying value.
    int screen = static_cast<int>(kind);
    std::vector<DeviceResult> results =
        RunJobs(targets.online, "screen " + words[0], AfterDeviceLogin([&](const DeviceInfo &d, JobProgress &) {
            return ZR_QM_SetDeviceScreen(d.Wired_MacAddr, screen, file.native.c_str());
        }));
    ReportResults(context, "screen " + words[0], targets, results,
                  kind == ScreenKind::Startup ? "updated; shown after the next reboot" : "updated");
}

void RunUpgrade(Context &context) {
    std::vector<std::string> words = context.args.AtLeast(0, 1, "upgrade FILE " + std::string(kTargetsSynopsis));
    const FileArgument file = CheckedFile(words[0]);
    std::chrono::milliseconds limit = InstallLimit(context);
    Targets targets = ResolveTargets(context, {words.begin() + 1, words.end()});
    ProductInfo product = CommonProduct(targets);
    RequireFileName(file.path, product.upgrade_file, product);
    // A send result other than 0 is returned at once, without following the install.
    std::vector<DeviceResult> results = RunJobs(targets.online, "upgrade", AfterDeviceLogin([&](const DeviceInfo &d, JobProgress &p) {
        int sent = ZR_QM_UpgradeDevice(d.Wired_MacAddr, file.native.c_str());
        if (sent != 0) return sent;
        return FollowInstall([&] { return ZR_QM_GetDeviceUpgradeProgress(d.Wired_MacAddr); }, p, limit);
    }));
    ReportResults(context, "upgrade", targets, results, "firmware installed");
}

void RunUpdate(Context &context) {
    std::vector<std::string> words =
        context.args.AtLeast(0, 2, "update kernel|filesystem FILE " + std::string(kTargetsSynopsis));
    if (words[0] != "kernel" && words[0] != "filesystem") throw UsageFailure("update takes kernel or filesystem");
    const bool kernel = words[0] == "kernel";
    const FileArgument file = CheckedFile(words[1]);
    // Kernel images must end in .bin and file-system images in .lzma.
    if (ExtensionOf(file.path) != (kernel ? "bin" : "lzma")) {
        throw ParameterFailure(std::string("the ") + words[0] + " image must be a ." + (kernel ? "bin" : "lzma") +
                               " file");
    }
    // For example, a 5 MB kernel image is refused; a 5 MB file-system image passes.
    if (file.size > (kernel ? kKernelLargest : kFileSystemLargest)) {
        throw ParameterFailure(std::string("the ") + words[0] + " image is larger than " + (kernel ? "4" : "15") +
                               " MB");
    }
    std::chrono::milliseconds limit = InstallLimit(context);
    Targets targets = ResolveTargets(context, {words.begin() + 2, words.end()});
    ProductInfo product = CommonProduct(targets);
    RequireFileName(file.path, kernel ? product.kernel_file : product.filesystem_file, product);
    // The same 1 or 2 goes to both the update and the progress queries, so the two stay about the
    // same image.
    const int kind = kernel ? 1 : 2;
    std::vector<DeviceResult> results =
        RunJobs(targets.online, "update " + words[0], AfterDeviceLogin([&](const DeviceInfo &d, JobProgress &p) {
            int sent = ZR_QM_DevSystemUpdate(d.Wired_MacAddr, kind, file.native.c_str());
            if (sent != 0) return sent;
            return FollowInstall([&] { return ZR_QM_GetDeviceSystemUpdateProgress(d.Wired_MacAddr, kind); }, p,
                                 limit);
        }));
    ReportResults(context, "update " + words[0], targets, results, words[0] + " updated");
}

} // namespace

// Every file command needs Administrator and takes the shared target options; upgrade and update
// also take --timeout.
std::vector<Command> FileCommands() {
    return {
        {"screen", std::string("startup|standby FILE ") + kTargetsSynopsis,
         "send a start-up or standby image (.jpg, within the model's size and resolution)", WithTargetOptions({}),
         Right::Administrator, RunScreen},
        {"upgrade", std::string("FILE ") + kTargetsSynopsis,
         "send a firmware package (named for the model) and follow the install", WithTargetOptions({kTimeoutOption}),
         Right::Administrator, RunUpgrade},
        {"update", std::string("kernel|filesystem FILE ") + kTargetsSynopsis,
         "send a kernel or file-system image (named for the model) and follow the install",
         WithTargetOptions({kTimeoutOption}), Right::Administrator, RunUpdate},
    };
}

} // namespace talvoctl
