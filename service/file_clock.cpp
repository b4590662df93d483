/*
 * Each call rereads the file; last_, guarded by mutex_, keeps the last good reading.
 */
#include "file_clock.h"

#include <fstream>

namespace talvod {

std::int64_t FileClock::NowMs() const {
    std::ifstream in(path_);
    long long ms = 0;
    std::lock_guard<std::mutex> lock(mutex_);
    if (in >> ms) {
        last_ = ms;
    } else if (last_ < 0) {
        last_ = SystemClock().NowMs();
    }
    return last_;
}

} // namespace talvod
