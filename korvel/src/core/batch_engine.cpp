/*
 * Runs one device request over a list of MAC slots with one worker per device. RunWorkers resolves
 * each slot to a managed device and starts a thread that stores its result code at that slot's
 * position in a shared vector, then joins them all; slots that got no worker stay empty.
 * StartBackgroundBatch hands the same work to the manager's worker pool and does not wait. Summary
 * and the two progress functions fold the codes into one return value, and RunFileBatch first
 * reads the file the request needs into a SharedFile.
 */
#include "core/batch_engine.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>

#include "core/log.h"
#include "core/text.h"
#include "platform/files.h"

#define KORVEL_LOG_UNIT "TALVOMgr"

namespace korvel {

// strnlen stops at kBatchPathLimit, so a path with no terminator within the limit reads no further
// and returns false, as does one of exactly kBatchPathLimit characters.
bool FitsBatchPath(const char *path) { return path != nullptr && strnlen(path, kBatchPathLimit) < kBatchPathLimit; }

// ---- the shared file ----

namespace {

// Bytes asked of each fread; the read loop keeps going until the size taken from the open stream
// is reached.
constexpr size_t kReadPiece = 32768;

// Deleter for the stream's unique_ptr, so every early return of ReadSharedFile closes the file.
struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

} // namespace

// The size comes from the stream already opened, so it describes the file being read; `file` is
// filled only after a full read, so any failure leaves it as it was.
int ReadSharedFile(const char *path, SharedFile &file) {
    std::unique_ptr<std::FILE, FileCloser> stream(std::fopen(path, "rb"));
    if (!stream) {
        KLOG("[%s]:[%d] open file failed");
        return ZR_QM_ERR_FILE_OPEN;
    }
    platform::OpenFileFacts facts;
    // Folders and sizes that do not fit in size_t are refused with -1 before anything is
    // allocated.
    if (!platform::ReadOpenFileFacts(stream.get(), facts) || facts.folder || facts.size > SIZE_MAX) {
        KLOG("[%s]:[%d] get file stat failed");
        return -1;
    }
    const size_t size = static_cast<size_t>(facts.size);
    // One byte more than the content, so an empty file has a buffer too.
    std::shared_ptr<char[]> data(new (std::nothrow) char[static_cast<size_t>(size) + 1]);
    if (!data) {
        KLOG("[%s]:[%d] malloc memory failed");
        return ZR_QM_ERR_NO_MEMORY;
    }
    // A short fread just advances `done`; one returning 0 before the end fails with
    // ZR_QM_ERR_FILE_READ. For 70000 bytes the pieces are 32768, 32768 and 4464.
    for (size_t done = 0; done < size;) {
        size_t got = std::fread(data.get() + done, 1, std::min<size_t>(kReadPiece, size - done), stream.get());
        if (got == 0) {
            KLOG("[%s]:[%d] read file failed.");
            return ZR_QM_ERR_FILE_READ;
        }
        done += got;
    }
    file.path = path;
    file.data = std::move(data);
    file.size = size;
    return 0;
}

// ---- workers ----

namespace {

// One slot text of the list, terminated even when the caller's slot is not.
std::string MacAt(MacList list, unsigned int index) {
    char mac[sizeof(ZR_QM_MacText)];
    CopyText(mac, list.macs[index]);
    return mac;
}

// The device for list position `index`, or null when it gets no worker
// (absent or skipped offline; both logged).
DeviceMgr::DevicePtr DeviceForWorker(const DeviceMgr &registry, MacList list, unsigned int index,
                                     const BatchMember &member, bool &absent) {
    // absent is true only when no device was found; a device refused because it is offline also
    // yields null but leaves absent false, so it never ends the call.
    DeviceMgr::DevicePtr device = FindForOperation(registry, MacAt(list, index).c_str(), member.operation);
    absent = device == nullptr;
    if (device == nullptr || RefusedOffline(*device, member.operation)) return nullptr;
    return device;
}

} // namespace

// The allocations come first, so running out of memory ends the call before any thread starts;
// codes holds one empty slot per list position.
BatchResults RunWorkers(Manager &manager, MacList list, const BatchMember &member, DeviceRequest request) {
    BatchResults results;
    std::shared_ptr<std::vector<std::optional<int>>> codes;
    std::shared_ptr<const DeviceRequest> shared_request;
    std::vector<platform::WorkerThread> workers;
    try {
        codes = std::make_shared<std::vector<std::optional<int>>>(list.count);
        shared_request = std::make_shared<const DeviceRequest>(std::move(request));
        workers.reserve(list.count);
    } catch (const std::bad_alloc &) {
        KLOG("[%s]:[%d] malloc memory failed");
        results.ended_early = ZR_QM_ERR_NO_MEMORY;
        return results;
    }
    for (unsigned int i = 0; i < list.count; ++i) {
        bool absent = false;
        DeviceMgr::DevicePtr device = DeviceForWorker(manager.Managed(), list, i, member, absent);
        // Workers already started are handed to the manager unjoined; they hold their own shares
        // of codes and the request, so these outlive this return.
        if (absent && member.absent_ends_call) {
            manager.Workers().Adopt(std::move(workers));
            results.ended_early = ZR_QM_ERR_DEV_NOT_FOUND;
            return results;
        }
        if (device == nullptr) continue;
        // Each worker writes only slot i, so no two threads touch the same element; device, codes
        // and request are captured by shared pointer to last as long as the thread.
        auto work = [device, codes, shared_request, operation = member.operation, i] {
            (*codes)[i] = RunRequest(*device, operation, *shared_request);
        };
        try {
            workers.emplace_back(work);
        } catch (const std::system_error &) {
            work(); // no thread to be had: the device is served here
        }
    }
    // Joining every worker before codes is moved out makes each written slot visible here.
    for (platform::WorkerThread &worker : workers) worker.Join();
    results.codes = std::move(*codes);
    return results;
}

int StartBackgroundBatch(Manager &manager, MacList list, const BatchMember &member, DeviceRequest request) {
    auto shared_request = std::make_shared<const DeviceRequest>(std::move(request));
    for (unsigned int i = 0; i < list.count; ++i) {
        bool absent = false;
        DeviceMgr::DevicePtr device = DeviceForWorker(manager.Managed(), list, i, member, absent);
        if (absent && member.absent_ends_call) return ZR_QM_ERR_DEV_NOT_FOUND;
        if (device == nullptr) continue;
        bool started = manager.Workers().Start(
            [device, shared_request, operation = member.operation] { RunRequest(*device, operation, *shared_request); });
        if (!started) KLOG("[%s]:[%d] create thread failed.");
    }
    // Once the loop completes this is returned whether or not every thread started, since no
    // result is awaited; a thread that cannot start is only logged.
    return ZR_QM_ERR_BATCH_PARTIAL;
}

// ---- results ----

int Summary(const BatchResults &results) {
    // An empty slot counts as a failure. Codes {0, -5, empty} give 1 success and 2 failures, so
    // ZR_QM_ERR_BATCH_PARTIAL; an empty list gives 0.
    size_t succeeded = 0, failed = 0;
    for (const std::optional<int> &code : results.codes) {
        if (code == 0) {
            ++succeeded;
        } else {
            ++failed; // a failure, or a device skipped without a worker
        }
    }
    if (failed == 0) return 0;
    return succeeded > 0 ? ZR_QM_ERR_BATCH_PARTIAL : ZR_QM_ERR_BATCH_FAILED;
}

// Empty and negative slots are skipped; a 0 counts as reported but cannot lower the minimum. {0,
// 40, 75, -3} gives 40, {0} gives 100, and nothing reported gives -1.
int LowestProgress(const BatchResults &results) {
    int lowest = 100;
    bool reported = false;
    for (const std::optional<int> &code : results.codes) {
        if (!code || *code < 0) continue;
        reported = true;
        if (*code > 0 && *code < lowest) lowest = *code;
    }
    return reported ? lowest : -1;
}

int HighestProgress(const BatchResults &results) {
    // Only codes of 0 or above count as reported. {-2, 30, 90} gives 90; {-2, empty} gives -1,
    // though highest stays 0.
    int highest = 0;
    bool reported = false;
    for (size_t i = 0; i < results.codes.size(); ++i) {
        const std::optional<int> &code = results.codes[i];
        if (!code) continue;
        KLOG("[%s][%d]0000 iProgress[%d] = %d\n", static_cast<int>(i), highest);
        if (*code >= 0) reported = true;
        if (*code > highest) highest = *code;
        KLOG("[%s][%d]0000 iProgress[%d] = %d\n", static_cast<int>(i), highest);
    }
    return reported ? highest : -1;
}

// ---- whole calls ----

int RunBatch(Manager &manager, MacList list, const BatchMember &member, DeviceRequest request) {
    BatchResults results = RunWorkers(manager, list, member, std::move(request));
    // An early end, out of memory or a missing device, takes precedence over the per-device codes.
    return results.ended_early != 0 ? results.ended_early : Summary(results);
}

int RunFileBatch(Manager &manager, MacList list, const char *path, const BatchMember &member,
                 const FileRequestMaker &make) {
    SharedFile file;
    // The file is read once before any device is looked up; a read failure returns its code and no
    // device is contacted.
    int read = ReadSharedFile(path, file);
    if (read != 0) return read;
    return RunBatch(manager, list, member, make(file));
}

} // namespace korvel
