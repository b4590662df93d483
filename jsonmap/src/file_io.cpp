#include "file_io.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include "new_file.h"

namespace jsonmap {

bool ReadWholeFile(const char *path, std::string &content) {
    std::FILE *file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    content.clear();
    char buffer[16384];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, n);
    bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

namespace {

std::string TemporaryNameFor(const char *path) {
    static std::atomic<unsigned> counter{0};
    return std::string(path) + ".tmp." + std::to_string(CurrentProcessId()) + "." + std::to_string(counter++);
}

} // namespace

bool ReplaceFileAtomically(const char *path, const std::string &content) {
    std::string temporary = TemporaryNameFor(path);
    if (!WriteNewFile(temporary, content) || !RenameOver(temporary, path)) {
        int cause = errno; // the caller's log names it; the clean-up must not replace it
        std::remove(temporary.c_str());
        errno = cause;
        return false;
    }
    return true;
}

} // namespace jsonmap
