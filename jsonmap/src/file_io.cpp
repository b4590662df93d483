/*
 * Reads files whole and replaces them by writing a temporary file beside the target, then renaming
 * it over the target. On Windows the write uses exclusive-create stdio plus _commit, and
 * MoveFileEx replaces the target. Elsewhere it uses open with O_EXCL, a write loop and fsync, and
 * rename replaces the target. On failure the temporary file is removed and errno is kept for the
 * caller.
 */
#include "file_io.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace jsonmap {

bool ReadWholeFile(const char *path, std::string &content) {
    std::FILE *file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    // The content is cleared only once the open succeeds, so a missing file leaves it untouched.
    content.clear();
    char buffer[16384];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, n);
    // fread returns 0 at both end of file and on error; ferror tells the two apart.
    bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

namespace {

std::string TemporaryNameFor(const char *path) {
    // The atomic counter gives concurrent calls in one process distinct names, and the process id
    // separates processes.
    static std::atomic<unsigned> counter{0};
#if defined(_WIN32)
    unsigned long pid = static_cast<unsigned long>(_getpid());
#else
    unsigned long pid = static_cast<unsigned long>(getpid());
#endif
    return std::string(path) + ".tmp." + std::to_string(pid) + "." + std::to_string(counter++);
}

#if defined(_WIN32)
bool WriteNewFile(const std::string &name, const std::string &content) {
    // Mode "x" fails when the name already exists, so a stale temporary file is never written
    // into.
    std::FILE *file = std::fopen(name.c_str(), "wbx");
    if (file == nullptr) return false;
    bool ok = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    // Each step runs even after an earlier one failed, and its result is combined into ok.
    ok = std::fflush(file) == 0 && ok;
    ok = _commit(_fileno(file)) == 0 && ok;
    return std::fclose(file) == 0 && ok;
}

bool RenameOver(const std::string &from, const char *to) {
    return MoveFileExA(from.c_str(), to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
#else
bool WriteNewFile(const std::string &name, const std::string &content) {
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const char *data = content.data();
    size_t left = content.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            // An interrupted write is retried; a short write advances the pointer and loops.
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    // fsync puts the data on disk before the rename makes it visible under the real name.
    ok = ok && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

bool RenameOver(const std::string &from, const char *to) { return std::rename(from.c_str(), to) == 0; }
#endif

} // namespace

bool ReplaceFileAtomically(const char *path, const std::string &content) {
    std::string temporary = TemporaryNameFor(path);
    // The rename is not attempted when the write failed.
    if (!WriteNewFile(temporary, content) || !RenameOver(temporary, path)) {
        int cause = errno; // the caller's log names it; the clean-up must not replace it
        std::remove(temporary.c_str());
        errno = cause;
        return false;
    }
    return true;
}

} // namespace jsonmap
