/*
 * Implements the shared load and save steps of the store files. A load reads the head with
 * ReadStoreHead, caps the count with PlausibleCount, reads the whole image with ReadStoreImage and
 * reports gaps through NoteMissingEntries; each failure marks the file. Save later sees that mark
 * in KeepBadCopyLocked and copies the old file aside before writing. NoteSaveLocked then records
 * whether the write failed. The mark lives in keep_copy_ and is guarded by the save mutex.
 */
#include "core/store_file.h"

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/log.h"
#include "korvel.h"
#include "platform/local_time.h"

#define KORVEL_LOG_UNIT "TALVOMgr"

namespace korvel {
namespace {

// The error_code overload never throws; any error reads as absent.
bool FileExists(const char *name) {
    std::error_code error;
    return std::filesystem::exists(name, error);
}

// "<name>.bad-<date-time>", with "-2", "-3", ... when that name is taken.
std::string FreeBadCopyName(const char *name) {
    // When the base name exists, "-2", "-3" and so on are appended until a name is free.
    std::string base = std::string(name) + ".bad-" + platform::LocalDateTimeText(std::time(nullptr));
    std::string candidate = base;
    for (int n = 2; FileExists(candidate.c_str()); ++n) candidate = base + "-" + std::to_string(n);
    return candidate;
}

} // namespace

// Takes the save mutex because KeepBadCopyLocked reads and clears the flag under it during a save.
void StoreFile::MarkNotWhole() {
    std::lock_guard<std::mutex> lock(save_);
    keep_copy_ = true;
}

// An absent file is not marked, since there is nothing to keep.
void StoreFile::MarkIfPresent() {
    if (FileExists(name_)) MarkNotWhole();
}

bool StoreFile::Marked() const {
    std::lock_guard<std::mutex> lock(save_);
    return keep_copy_;
}

// Called with the save mutex held. An unmarked file goes ahead. A marked but vanished file clears
// the mark and goes ahead. A failed copy returns false, so Save writes nothing and the mark stays
// for the next save.
bool StoreFile::KeepBadCopyLocked() {
    if (!keep_copy_) return true;
    if (!FileExists(name_)) {
        keep_copy_ = false;
        return true;
    }
    std::string copy = FreeBadCopyName(name_);
    std::error_code error;
    if (!std::filesystem::copy_file(name_, copy, error)) {
        KLOG("[%s]:[%d] keep a copy of %s as %s failed (%s), the file is not rewritten.", name_, copy.c_str(),
             error.message().c_str());
        return false;
    }
    KLOG("[%s]:[%d] %s did not load whole, its contents are kept in %s.", name_, copy.c_str());
    // Cleared only after a copy exists, so each marking yields one copy.
    keep_copy_ = false;
    return true;
}

void StoreFile::NoteSaveLocked(int result) {
    if (result != 0) {
        KLOG("[%s]:[%d] %s keeps changes that are not written yet; it is written again at the next change and "
             "at stop.\n",
             name_);
    }
    // Atomic, so Unsaved reads it without the mutex.
    unsaved_ = result != 0;
}

size_t StoreFile::PlausibleCount(int32_t count) {
    if (count < 1) return 0;
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(name_, error);
    // When the size is unknown, the count is trusted.
    if (error) return static_cast<size_t>(count);
    uintmax_t most = size / 2;
    // For example, a 10-byte file allows at most 5 entries: a count of 8 returns 5 and marks the
    // file, while a count of 3 returns 3.
    if (static_cast<uintmax_t>(count) <= most) return static_cast<size_t>(count);
    KLOG("[%s]:[%d] %s counts %d entries, more than it can hold.", name_, count);
    MarkNotWhole();
    return static_cast<size_t>(most);
}

bool StoreFile::NoteMissingEntries(size_t missing) {
    if (missing == 0) return false;
    KLOG("[%s]:[%d] %s lacks %zu of the entries it counts.", name_, missing);
    MarkNotWhole();
    return true;
}

bool ReadStoreHead(StoreFile &file, const JsonFieldDesc *table, void *head) {
    if (JsonFile2Obj(file.Name(), table, head) == 0) return true;
    KLOG("[%s]:[%d] JsonFile2Obj failed, file not exist or file content not json.");
    // Marks the file only when it exists, so a first start with no file keeps no copy.
    file.MarkIfPresent();
    return false;
}

int ReadStoreImage(StoreFile &file, bool allocated, const JsonFieldDesc *table, void *image) {
    // When allocation failed, no read is attempted.
    if (!allocated) {
        file.MarkNotWhole();
        return ZR_QM_ERR_NO_MEMORY;
    }
    if (JsonFile2Obj(file.Name(), table, image) == 0) return 0;
    KLOG("[%s]:[%d] JsonFile2Obj failed, file not exist or file content not json.");
    file.MarkNotWhole();
    return -1;
}

void LogImageAllocationFailed() { KLOG("[%s]:[%d] malloc failed."); }

int WriteStore(const char *name, const JsonFieldDesc *table, const void *record) {
    // Cleared first, so a failure that sets no errno logs "cause unknown" rather than a stale
    // value.
    errno = 0;
    if (JsonObj2File(name, table, record) == 0) return 0;
    const int cause = errno;
    KLOG("[%s]:[%d] JsonObj2File failed, write %s failed: %s.\n", name,
         cause == 0 ? "cause unknown" : std::error_code(cause, std::generic_category()).message().c_str());
    return -1;
}

} // namespace korvel
