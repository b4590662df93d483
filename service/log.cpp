/*
 * Writes each message as one "talvod: "-prefixed line to standard error, under one mutex.
 */
#include "log.h"

#include <cstdio>
#include <mutex>

namespace talvod {

void Log(const std::string &message) {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::fprintf(stderr, "talvod: %s\n", message.c_str());
    std::fflush(stderr);
}

} // namespace talvod
