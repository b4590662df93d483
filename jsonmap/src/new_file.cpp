/*
 * Creates a store file exclusively (O_EXCL, mode 0600), writes every byte of it and syncs it to
 * disk; RenameOver then moves the finished file over the old one with std::rename.
 */
#include "new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace jsonmap {

unsigned long CurrentProcessId() { return static_cast<unsigned long>(getpid()); }

bool WriteNewFile(const std::string &name, const std::string &content) {
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const char *data = content.data();
    size_t left = content.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    // fsync is skipped once a write has failed; close runs either way, and a failing close also
    // fails the call.
    ok = ok && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

bool RenameOver(const std::string &from, const char *to) { return std::rename(from.c_str(), to) == 0; }

} // namespace jsonmap
