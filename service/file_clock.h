// A clock that tests set: it reads the time (milliseconds since 1970) from
// a file each time it is asked, so a test moves the service's calendar time
// (the job scheduler's cron times, windows and time-outs) without waiting.
// talvod takes it when TALVOD_CLOCK_FILE names such a file.
#pragma once

#include <mutex>
#include <string>

#include "clock.h"

namespace talvod {

class FileClock : public Clock {
public:
    explicit FileClock(std::string path) : path_(std::move(path)) {}
    // The file's time; while the file cannot be read, the last time read
    // (the system's time before the first).
    std::int64_t NowMs() const override;

private:
    std::string path_;
    mutable std::mutex mutex_;
    mutable std::int64_t last_ = -1;
};

} // namespace talvod
