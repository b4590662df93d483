/*
 * Moves the process into a mount namespace of its own, recording success in g_entered and the
 * reason for any failure in g_why. This lets tests mount a size-limited tmpfs over a folder and
 * fill it. PrivateMountsAvailable reads that state, and SmallFileSystem mounts only after it
 * succeeded.
 */
#include "private_mounts.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace korvel::testing {
namespace {
bool g_entered = false;
// The reason stays this default when EnterPrivateMounts was never called.
std::string g_why = "the test's main did not enter a private mount namespace";
} // namespace

void EnterPrivateMounts() {
    if (geteuid() != 0) {
        g_why = "not root: a private mount namespace with a small file system needs root";
        return;
    }
    // Each failed step returns early, leaving g_entered false and g_why naming the step.
    if (unshare(CLONE_NEWNS) != 0) {
        g_why = std::string("unshare(CLONE_NEWNS) failed: ") + std::strerror(errno);
        return;
    }
    // Mounts made here must not reach the machine's namespace.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        g_why = std::string("making / private failed: ") + std::strerror(errno);
        return;
    }
    g_entered = true;
}

bool PrivateMountsAvailable(std::string *why) {
    if (why != nullptr) *why = g_why;
    return g_entered;
}

SmallFileSystem::SmallFileSystem(const std::string &folder, size_t bytes) : folder_(folder) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    // With 65536 bytes the options read "size=65536,mode=0700".
    mounted_ = g_entered && mount("korvel-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
}

void FillDisk(const std::string &folder, const std::string &name) {
    int fd = ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::vector<char> block(64 * 1024, 'x');
    // Write sizes shrink by halves from 64 KiB down to one byte, and each size repeats until a
    // write falls short, so even the last few free bytes get taken.
    for (size_t size = block.size(); size > 0; size /= 2) {
        while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
        }
    }
    ::close(fd);
}

} // namespace korvel::testing
