// The lock is a POSIX record lock on the whole file: the kernel drops it when
// the service ends in any way, and F_GETLK lets others see it without taking
// it, so a look never stands in the way of a starting service.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "store_owner.h"
#include "store_owner_text.h"

namespace talvo {
namespace {

std::string LockPath(const std::string &dir) { return (dir.empty() ? std::string(".") : dir) + "/" + kStoreLockName; }

struct flock WholeFile(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[512];
    ssize_t got;
    while ((got = pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > 4096) break; // a lock file is a few lines
    }
    return text;
}

} // namespace

std::optional<StoreOwner> FindStoreOwner(const std::string &dir) {
    int fd = open(LockPath(dir).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct flock probe = WholeFile(F_WRLCK);
    std::optional<StoreOwner> owner;
    if (fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) {
        owner = ParseOwnerText(ReadAll(fd));
        if (owner->pid <= 0) owner->pid = probe.l_pid;
    }
    close(fd);
    return owner;
}

std::unique_ptr<StoreClaim> StoreClaim::Take(const std::string &dir, const std::string &api_url,
                                             std::string &error) {
    std::string path = LockPath(dir);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    struct flock lock = WholeFile(F_WRLCK);
    if (fcntl(fd, F_SETLK, &lock) != 0) {
        int reason = errno;
        close(fd);
        std::optional<StoreOwner> owner = FindStoreOwner(dir);
        if (owner) {
            error = "another " + DescribeOwner(*owner, dir.empty() ? "." : dir);
        } else {
            error = "cannot lock " + path + ": " + std::strerror(reason);
        }
        return nullptr;
    }
    std::string text = OwnerText(static_cast<long>(getpid()), api_url);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<StoreClaim>(new StoreClaim(fd, path));
}

StoreClaim::~StoreClaim() {
    unlink(path_.c_str()); // while still locked, so nobody reads a half-gone owner
    close(fd_);
}

} // namespace talvo
