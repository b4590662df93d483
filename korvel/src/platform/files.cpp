/*
 * Fills OpenFileFacts from the descriptor behind an open stdio file through fstat (_fstat64 on
 * Windows), returning false for a null file or a failed call.
 */
#include "platform/files.h"

#include <sys/stat.h>
#include <sys/types.h>

namespace korvel::platform {

bool ReadOpenFileFacts(std::FILE *file, OpenFileFacts &facts) {
    if (file == nullptr) return false;
#if defined(_WIN32)
    struct _stat64 status {};
    if (_fstat64(_fileno(file), &status) != 0) return false;
    facts.folder = (status.st_mode & _S_IFMT) == _S_IFDIR;
#else
    struct stat status {};
    if (fstat(fileno(file), &status) != 0) return false;
    facts.folder = S_ISDIR(status.st_mode);
#endif
    // A negative size is reported as 0.
    facts.size = status.st_size < 0 ? 0 : static_cast<uint64_t>(status.st_size);
    return true;
}

} // namespace korvel::platform
