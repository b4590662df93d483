// Where the service takes the time from. Everything it stores or compares
// in calendar time asks a Clock, so tests (and the job scheduler built on the
// service) can run on a clock of their own.
#pragma once

#include <chrono>
#include <cstdint>

namespace talvod {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since 1970-01-01 UTC.
    virtual std::int64_t NowMs() const = 0;
};

class SystemClock : public Clock {
public:
    std::int64_t NowMs() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

} // namespace talvod
