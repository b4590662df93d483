// talvod as a whole: it takes the data folder, starts the library there,
// opens the history, listens, and runs the library as the desktop program's
// main window does — a state refresh round every refresh period, the two
// "UpdateDeviceInfo" announcements every announce period with a re-read of
// the registry after them — until SIGTERM or SIGINT, then stops cleanly
// (the library's stores saved, the history closed, the folder let go).
#pragma once

#include <memory>

#include "options.h"

namespace talvod {

class Clock;

class Service {
public:
    Service(Options options, const Clock &clock);
    ~Service();
    Service(const Service &) = delete;
    Service &operator=(const Service &) = delete;

    // The process's exit status: 0 after a clean stop, 1 when it could not start.
    int Run();

private:
    struct Parts;
    Options options_;
    const Clock &clock_;
};

} // namespace talvod
