// talvod: the fleet service. It watches the managed TALVO receivers when no
// window is open, keeps their history in SQLite, and serves an HTTP JSON API
// and Prometheus metrics (README.md, "talvod").
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "clock.h"
#include "file_clock.h"
#include "options.h"
#include "service.h"

namespace {

// A fleet of a thousand receivers holds a socket and a thread per refresh.
void RaiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace

int main(int argc, char **argv) {
    std::string error;
    std::optional<talvod::Options> options =
        talvod::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "talvod: %s\n\n%s", error.c_str(), talvod::UsageText().c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(talvod::UsageText().c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("talvod %s\n", TALVOD_VERSION);
        return 0;
    }
    RaiseOpenFileLimit();
    talvod::SystemClock system_clock;
    const char *clock_file = std::getenv("TALVOD_CLOCK_FILE"); // tests: a clock they set
    std::unique_ptr<talvod::FileClock> test_clock;
    if (clock_file != nullptr && clock_file[0] != '\0') test_clock = std::make_unique<talvod::FileClock>(clock_file);
    talvod::Service service(*options, test_clock ? static_cast<const talvod::Clock &>(*test_clock) : system_clock);
    return service.Run();
}
