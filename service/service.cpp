/*
 * Runs the service from start to clean stop. Run claims the data folder, builds Parts (the loop,
 * history writer, fleet watcher, workers, jobs, API and HTTP servers) and starts the library. It
 * then schedules the refresh round, job tick, announcements and retention on the loop until a
 * signal quits it. Registry scans go from the library through FleetWatcher::Scan into the history
 * writer, and each event is logged on the way. Shutdown goes roughly in reverse: timers and
 * servers, then workers and jobs, a last scan, the library's save, and the destruction of Parts.
 */
#include "service.h"

#include <korvel.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "api.h"
#include "audit.h"
#include "clock.h"
#include "event_loop.h"
#include "fleet_registry.h"
#include "fleet_watcher.h"
#include "history_file.h"
#include "history_writer.h"
#include "http_server.h"
#include "jobs/job_runner.h"
#include "log.h"
#include "store_owner/store_owner.h"
#include "workers.h"

namespace talvod {
namespace {

// Four threads, so at most four blocking library calls or history reads run at once; further jobs
// wait in the Workers queue.
constexpr std::size_t kWorkerThreads = 4;
// The announcements' rhythm, as the desktop program's: a second request
// 200 ms after the first, the registry re-read 300 ms later.
constexpr auto kSecondAnnouncement = std::chrono::milliseconds(200);
constexpr auto kAnnouncementAnswers = std::chrono::milliseconds(300);
// The first retention pass runs 30 s after start, not at once; after that it runs every
// kRetentionPeriod.
constexpr auto kFirstRetention = std::chrono::seconds(30);
constexpr auto kRetentionPeriod = std::chrono::hours(24);
// 86 400 000 ms. With retention_days 30, Retain deletes events older than now minus 2 592 000 000
// ms.
constexpr std::int64_t kDayMs = 86400 * 1000LL;
constexpr auto kJobTick = std::chrono::milliseconds(200); // the job scheduler's look at its jobs

// CPU time of the calling thread only, as seconds with the nanoseconds folded in.
double ThreadCpuSeconds() {
    timespec spent{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) / 1e9;
}

// User plus system CPU time of the whole process, worker threads included.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval &tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One log line per event, for example "<mac>: version 1.2 -> 1.3". The arrow part is left out when
// both values are empty.
std::string DescribeEvent(const Event &event) {
    std::string text = event.mac + ": " + event.kind;
    if (!event.old_value.empty() || !event.new_value.empty()) text += " " + event.old_value + " -> " + event.new_value;
    return text;
}

} // namespace

// Everything that lives while the service runs, in the order it is made.
struct Service::Parts {
    // The initializer list follows member declaration order. The history is built before the
    // watcher, which is seeded from its devices, and the loop before the workers and servers that
    // use it. The lambdas capture `this`, so they call into members of this same object.
    Parts(const Options &options, const Clock &clock, const std::string &history_path)
        : clock(clock),
          history(history_path),
          watcher(history.Devices()),
          workers(loop, kWorkerThreads),
          audit(history, clock),
          job_store(history.Path()),
          jobs(job_store, watcher, loop, audit, clock),
          api(ApiServices{watcher, workers, clock, audit, jobs, std::filesystem::absolute(history.Path()).string(),
                          [this] { ScanRegistry(false); }, [this] { return Figures(); }}),
          api_server(loop, [this](const HttpRequest &request, Respond respond) { api.Handle(request, respond); }),
          metrics_server(loop, [this](const HttpRequest &request, Respond respond) {
              api.HandleMetricsOnly(request, respond);
          }),
          retention_days(options.retention_days) {}

    // Reads the registry and writes what changed.
    void ScanRegistry(bool states) {
        // One timestamp serves the whole scan, so the watcher's changes and the commit share a
        // time.
        std::int64_t now = clock.NowMs();
        // Only Round passes true for `states`. Startup, announcements, the API's rescan and
        // shutdown pass false.
        ScanChanges changes = watcher.Scan(ReadRegistry(), now, states);
        // When the watcher reports a settle time, it is recorded for the current run before the
        // events are committed.
        if (changes.settled) history.MarkSettled(*changes.settled);
        for (const Event &event : changes.events) Log(DescribeEvent(event));
        history.Commit(std::move(changes.events), changes.devices, now);
    }

    // One refresh period: the changes the last round brought, then the next round.
    void Round() {
        // scan_seconds covers reading the registry and writing the history. round_seconds adds
        // starting the next refresh. Figures reports both from the last round.
        auto started = std::chrono::steady_clock::now();
        ScanRegistry(true);
        auto scanned = std::chrono::steady_clock::now();
        StartRefreshes();
        auto ended = std::chrono::steady_clock::now();
        scan_seconds = std::chrono::duration<double>(scanned - started).count();
        round_seconds = std::chrono::duration<double>(ended - started).count();
    }

    // Asks the library to refresh every device's state, then tells the watcher when this round
    // began. The next Round reads the results.
    void StartRefreshes() {
        ZR_QM_UpdateAllDeviceState();
        watcher.RoundStarted(clock.NowMs());
    }

    void Announce() {
        // The second announcement comes 200 ms after the first. The registry is re-read 300 ms
        // after that, but only when at least one of the two calls returned 0.
        int first = ZR_QM_UpdateDeviceInfo();
        loop.After(kSecondAnnouncement, [this, first] {
            int second = ZR_QM_UpdateDeviceInfo();
            if (first == 0 || second == 0) loop.After(kAnnouncementAnswers, [this] { ScanRegistry(false); });
        });
    }

    void Retain() {
        // With retention_days 7, the cut-off is now minus 604 800 000 ms; only events before it
        // are deleted.
        std::int64_t deleted = history.DeleteOlderThan(clock.NowMs() - retention_days * kDayMs);
        if (deleted > 0) {
            Log("deleted " + std::to_string(deleted) + " events older than " + std::to_string(retention_days) +
                " days");
        }
    }

    // Counters for the metrics. Round and scan times are 0 until the first Round has finished.
    ServiceFigures Figures() const {
        ServiceFigures figures;
        figures.refresh_round_seconds = round_seconds;
        figures.refresh_scan_seconds = scan_seconds;
        figures.rounds = watcher.Rounds();
        figures.events_written = history.EventsWritten();
        figures.history_write_failures = history.WriteFailures();
        figures.api_requests = api.Requests();
        figures.loop_cpu_seconds = ThreadCpuSeconds();
        figures.process_cpu_seconds = ProcessCpuSeconds();
        figures.start_time_seconds = start_time_seconds;
        return figures;
    }

    const Clock &clock;
    EventLoop loop;
    HistoryWriter history;
    FleetWatcher watcher;
    Workers workers;
    Audit audit;
    JobStore job_store;
    JobRunner jobs;
    Api api;
    HttpServer api_server;
    HttpServer metrics_server;
    int retention_days;
    double round_seconds = 0;
    double scan_seconds = 0;
    double start_time_seconds = 0;
    // Handles of the repeating timers. Run clears them first when stopping.
    std::vector<std::unique_ptr<EventLoop::Repeating>> timers;
};

Service::Service(Options options, const Clock &clock) : options_(std::move(options)), clock_(clock) {}

Service::~Service() = default;

int Service::Run() {
    std::error_code error;
    // create_directories and absolute report through `error` instead of throwing. A failure shows
    // up as the chdir message below.
    std::filesystem::create_directories(options_.data_dir, error);
    std::string dir = std::filesystem::absolute(options_.data_dir, error).lexically_normal().string();
    // Working inside the folder means the library, started later, uses this folder.
    if (chdir(dir.c_str()) != 0) {
        Log("cannot work in " + dir + ": " + std::strerror(errno));
        return 1;
    }
    std::string claim_error;
    // The claim comes before the history or library is opened. A second service for the same
    // folder stops here and logs the owner's description.
    std::unique_ptr<talvo::StoreClaim> claim =
        talvo::StoreClaim::Take(dir, "http://" + options_.listen.Text(), claim_error);
    if (!claim) {
        Log(claim_error + "; not starting a second one");
        return 1;
    }
    // A write to a client that has gone away would otherwise end the process with SIGPIPE.
    // Ignored, such writes fail with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);
    auto parts = std::make_unique<Parts>(options_, clock_, dir + "/" + kHistoryFileName);
    parts->start_time_seconds = static_cast<double>(clock_.NowMs()) / 1000.0;
    try {
        parts->api_server.Listen(options_.listen.host, options_.listen.port);
        if (options_.metrics_listen) {
            parts->metrics_server.Listen(options_.metrics_listen->host, options_.metrics_listen->port);
        }
    } catch (const std::exception &listen_error) {
        Log(listen_error.what());
        return 1;
    }
    // A nonzero ZR_QM_Init is told apart by probing statistics. ZR_QM_ERR_NOT_INIT means the
    // library did not start. Any other answer means it started with a partly loaded store, and the
    // service goes on.
    if (ZR_QM_Init() != 0) {
        DeviceStatistics probe{};
        if (ZR_QM_GetDevStatistics(&probe) == ZR_QM_ERR_NOT_INIT) {
            Log("the library did not start (its socket layer could not be started)");
            return 1;
        }
        Log("a store file in " + dir + " did not load whole; the library works with what it could read and "
            "keeps a copy of the file beside it (.bad-<date-time>)");
    }
    Parts &p = *parts;
    // The run is opened before the first scan, so that scan's changes fall inside it. The first
    // refresh starts now rather than one period later, and jobs load once the first scan has
    // filled the watcher.
    p.history.StartRun(clock_.NowMs());
    p.ScanRegistry(false);
    p.StartRefreshes();
    p.jobs.Load();
    // The callbacks capture `p` by reference. `parts` lives until the reset after the loop has
    // returned, past the point where the timers are cleared.
    p.timers.push_back(p.loop.Every(options_.refresh, [&p] { p.Round(); }));
    p.timers.push_back(p.loop.Every(kJobTick, [&p] { p.jobs.Tick(); }));
    p.timers.push_back(p.loop.Every(options_.announce, [&p] { p.Announce(); }));
    p.timers.push_back(p.loop.Every(kRetentionPeriod, [&p] { p.Retain(); }));
    p.loop.After(kFirstRetention, [&p] { p.Retain(); });
    p.loop.OnSignal(SIGTERM, [&p] { p.loop.Quit(); });
    p.loop.OnSignal(SIGINT, [&p] { p.loop.Quit(); });
    p.loop.OnSignal(SIGHUP, [&p] { p.loop.Quit(); }); // its terminal went away: stop as cleanly
    Log("watching " + std::to_string(p.watcher.Devices().size()) + " devices in " + dir + "; API at http://" +
        options_.listen.Text() + "/api/v1/" +
        (options_.metrics_listen ? ", metrics at http://" + options_.metrics_listen->Text() + "/metrics" : ""));
    p.loop.Run();

    Log("stopping");
    // Timers and servers go first, so no new round or request starts. Workers and jobs stop next.
    // The final scan then records the last changes before the library saves its stores.
    p.timers.clear();
    p.api_server.Close();
    p.metrics_server.Close();
    p.workers.Stop();
    p.jobs.Stop();
    p.ScanRegistry(false);
    ZR_QM_DeInit(); // saves the device and group stores
    parts.reset();  // closes the history
    Log("stopped");
    return 0;
}

} // namespace talvod
