// talvod at fleet size, against talvo-receiver-sim and talvod in child
// processes:
//
//   1. the history: 30 days of a meeting-room fleet's churn for 1,000 devices
//      (a nightly reboot, unplanned outages on a fifth of them a day, now and
//      then a new firmware or address), written as talvod writes it: its size
//      per device-day;
//   2. talvod over 1,000 receivers of which 250 do not answer (half hang,
//      half refuse), refreshing every 5 s: its CPU over a minute of rounds,
//      the event loop's own (the service's work) beside the whole process's
//      (the library's refresh threads);
//   3. GET /api/v1/devices and /metrics: latency with 1,000 devices;
//   4. GET /api/v1/availability of the 1,000 devices over the 30 days.
//
//   scripts/testnet build/bench/service_bench [--count N] [--silent N] [--minute S] [--days D]
#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_options.h"
#include "history_file.h"
#include "history_writer.h"
#include "sim_process.h"
#include "talvo_sim/fleet.h"
#include "testnet_guard.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using talvod::Event;

// History times are milliseconds since the epoch (see WallMs), so day and minute are in
// milliseconds too.
constexpr std::int64_t kDay = 86400 * 1000LL;
constexpr std::int64_t kMinute = 60 * 1000LL;
constexpr const char *kApi = "http://127.0.0.1:8740";
// A separate metrics listener, the same address that StartService passes as --metrics-listen.
constexpr const char *kMetrics = "http://127.0.0.1:9187/metrics";

// count receivers, of which silent do not answer; minute is the seconds of rounds measured; days
// is the length of the history.
struct Settings {
    int count = 1000;
    int silent = 250;
    int minute = 60;
    int days = 30;
};

// The system clock rather than steady_clock, because history events carry calendar time and the
// availability query with from=-Nd is relative to now.
std::int64_t WallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Copies the MAC in upper case, for example "aa:0b:..." to "AA:0B:...", and uses that form for
// every history entry.
std::string Mac(const talvo_sim::ReceiverConfig &r) {
    std::string mac = r.mac;
    for (char &c : mac) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return mac;
}

// Writes `days` of history ending now; returns the file's size in bytes.
std::uintmax_t WriteHistory(const Settings &settings, const std::vector<talvo_sim::ReceiverConfig> &fleet) {
    // The fixed seed makes every run write the same churn.
    std::mt19937 random(17);
    // The history ends a minute before now. With 30 days, start = end − 2,592,000,000 ms.
    const std::int64_t end = WallMs() - kMinute, start = end - settings.days * kDay;
    std::size_t events = 0;
    auto began = Clock::now();
    {
        talvod::HistoryWriter writer(talvod::kHistoryFileName);
        writer.StartRun(start);
        writer.MarkSettled(start);
        std::vector<talvod::DeviceMemory> devices;
        std::vector<Event> first;
        // Every device begins reachable and idle at start, with an added event and an online
        // event.
        for (const auto &r : fleet) {
            talvod::DeviceMemory device;
            device.mac = Mac(r);
            device.model = r.model;
            device.address = r.address;
            device.version = r.model + "-V2.1.0";
            device.first_seen = start;
            device.reachable = true;
            device.state_since = start;
            devices.push_back(device);
            first.push_back(talvod::DeviceChange(start, device.mac, talvod::kAdded, "", r.address));
            first.push_back(talvod::DeviceChange(start, device.mac, talvod::kOnline, "", "idle"));
        }
        events += first.size();
        writer.Commit(std::move(first), devices, start);
        for (int day = 0; day < settings.days; ++day) {
            std::vector<Event> churn;
            // "midnight" is start plus whole days, so it is a day boundary counted from start, not
            // a calendar midnight.
            const std::int64_t midnight = start + day * kDay;
            for (talvod::DeviceMemory &device : devices) {
                // The nightly reboot at about 02:00: away for a minute and a half.
                std::int64_t reboot = midnight + 2 * 3600 * 1000LL + static_cast<std::int64_t>(random() % 600) * 1000;
                churn.push_back(talvod::DeviceChange(reboot, device.mac, talvod::kOffline, "idle", "offline"));
                // The reboot event holds the old and new reboot counts as text; for example, a
                // device with 4 reboots gives "4" and "5".
                churn.push_back(talvod::DeviceChange(reboot + 90000, device.mac, talvod::kReboot, std::to_string(device.reboots),
                                       std::to_string(device.reboots + 1)));
                ++device.reboots;
                churn.push_back(talvod::DeviceChange(reboot + 90000, device.mac, talvod::kOnline, "offline", "idle"));
                // One device in five on average. The outage starts at hour 8 to 17 and lasts 5 to
                // 59 minutes.
                if (random() % 5 == 0) { // an unplanned outage in office hours
                    std::int64_t down = midnight + (8 + random() % 10) * 3600 * 1000LL;
                    churn.push_back(talvod::DeviceChange(down, device.mac, talvod::kOffline, "casting", "offline"));
                    churn.push_back(talvod::DeviceChange(down + (5 + random() % 55) * kMinute, device.mac, talvod::kOnline,
                                           "offline", "idle"));
                }
                // One in 500 on average gets a version event at 03:00; one in 1000 an address
                // event at 09:00.
                if (random() % 500 == 0) {
                    churn.push_back(talvod::DeviceChange(midnight + 3 * 3600 * 1000LL, device.mac, talvod::kVersion, device.version,
                                           device.model + "-V2.2.0"));
                }
                if (random() % 1000 == 0) {
                    churn.push_back(talvod::DeviceChange(midnight + 9 * 3600 * 1000LL, device.mac, talvod::kAddress, device.address,
                                           "127.9.0.1"));
                }
            }
            // Events are pushed device by device, not by time, so the day's events are sorted by
            // time before the commit.
            std::sort(churn.begin(), churn.end(), [](const Event &a, const Event &b) { return a.time < b.time; });
            events += churn.size();
            // Each day's commit passes the devices' current state and the end of that day.
            writer.Commit(std::move(churn), devices, midnight + kDay);
        }
        // An empty commit carries the history up to end, a minute before now.
        writer.Commit({}, {}, end);
    }
    std::uintmax_t size = fs::file_size(talvod::kHistoryFileName);
    // Per device-day means events divided by days, then by devices.
    std::printf("history: %d days of %zu devices: %zu events (%.1f per device-day) written in %.1f s; %.1f MiB, "
                "%.0f bytes per device-day\n",
                settings.days, fleet.size(), events, static_cast<double>(events) / settings.days / fleet.size(),
                std::chrono::duration<double>(Clock::now() - began).count(), size / 1048576.0,
                static_cast<double>(size) / settings.days / fleet.size());
    return size;
}

// One HTTP client with a kept-alive connection.
class Client {
public:
    // One easy handle is reused for every Get, so libcurl can keep its connection to a host open
    // between requests.
    Client() : curl_(curl_easy_init()) {
        curl_easy_setopt(curl_, CURLOPT_PROXY, "");
        curl_easy_setopt(curl_, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(curl_, CURLOPT_USERPWD, "admin:pelun");
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 120L);
        // A static member, because libcurl needs a plain function pointer.
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Client::Collect);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body_);
    }
    ~Client() { curl_easy_cleanup(curl_); }

    // The status of GET `url`; the body in Body(), the time in `ms`.
    long Get(const std::string &url, double &ms) {
        body_.clear();
        curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
        auto start = Clock::now();
        CURLcode result = curl_easy_perform(curl_);
        ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        long status = 0;
        if (result == CURLE_OK) curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }
    const std::string &Body() const { return body_; }

private:
    static std::size_t Collect(char *data, std::size_t size, std::size_t count, void *body) {
        static_cast<std::string *>(body)->append(data, size * count);
        return size * count;
    }
    CURL *curl_;
    std::string body_;
};

// The value of a sample without labels in an exposition.
double Sample(const std::string &exposition, const std::string &name) {
    std::size_t at = exposition.find("\n" + name + " ");
    return at == std::string::npos ? -1 : std::stod(exposition.substr(at + name.size() + 2));
}

// The CPU time the service's event loop has used so far (read through the metrics address).
double LoopCpuSeconds() {
    Client metrics;
    double ms = 0;
    metrics.Get(kMetrics, ms);
    return Sample(metrics.Body(), "talvo_service_loop_cpu_seconds_total");
}

// Wall time per request as this client sees it (on a busy machine mostly
// waiting for a core), and the event loop's CPU time per request.
void Latency(Client &client, const char *what, const std::string &url, int times) {
    std::vector<double> ms;
    std::size_t bytes = 0;
    double cpu_before = LoopCpuSeconds();
    for (int i = 0; i < times; ++i) {
        double one = 0;
        if (client.Get(url, one) != 200) {
            std::printf("%s: failed\n", what);
            return;
        }
        bytes = client.Body().size();
        ms.push_back(one);
    }
    double cpu_ms = (LoopCpuSeconds() - cpu_before) * 1000 / times;
    std::sort(ms.begin(), ms.end());
    std::printf("latency: %s (%zu KiB): median %.1f ms, 95th percentile %.1f ms, slowest %.1f ms over %d requests "
                "(goal: under 50 ms); the service's CPU %.1f ms a request\n",
                what, bytes / 1024, ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back(), times, cpu_ms);
}

// The service is started with its data folder and the separate metrics listener, and logs into
// talvod.log.
pid_t StartService(const std::string &folder) {
    return korvel::bench::SpawnLogged({TALVOD_PROGRAM, "--data", folder, "--metrics-listen", "127.0.0.1:9187"}, folder + "/talvod.log");
}

} // namespace

int main(int argc, char **argv) {
    korvel::testing::RequireTestNetwork(argv[0]);
    korvel::bench::RaiseOpenFileLimit();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    Settings settings;
    settings.count = korvel::bench::IntOption(argc, argv, "--count", settings.count);
    settings.silent = korvel::bench::IntOption(argc, argv, "--silent", settings.silent);
    settings.minute = korvel::bench::IntOption(argc, argv, "--minute", settings.minute);
    settings.days = korvel::bench::IntOption(argc, argv, "--days", settings.days);
    const auto fleet = talvo_sim::GenerateFleet(settings.count, "mixed", "127.1.0.1");

    fs::path folder = fs::temp_directory_path() / ("service_bench." + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::current_path(folder);
    korvel::bench::WriteDeviceStore(fleet);
    // The history is written before the service starts, in the same data folder.
    WriteHistory(settings, fleet);

    korvel::bench::SimulatorProcess simulator(
        {"--count", std::to_string(settings.count), "--base", "127.1.0.1", "--quiet", "--log-limit", "20"});
    if (!simulator.WaitReady()) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }
    std::vector<std::string> commands;
    // Picks every fourth receiver (indices 3, 7, 11, …) until silent ones are chosen. The first
    // half hang and the rest refuse; with 250, that is 125 "unresponsive" and 125 "offline".
    for (int i = 0, silent = 0; i < settings.count && silent < settings.silent; ++i) {
        if (i % 4 != 3) continue;
        commands.push_back(std::string(silent++ < settings.silent / 2 ? "unresponsive " : "offline ") + fleet[i].mac);
    }
    simulator.Commands(commands);

    pid_t service = StartService(folder.string());
    Client client;
    double ms = 0;
    auto started = Clock::now();
    // Polls every 100 ms, for up to 30 s, until the metrics address answers 200.
    while (client.Get(kMetrics, ms) != 200 && Clock::now() - started < std::chrono::seconds(30)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The first rounds bring the answering receivers online.
    std::this_thread::sleep_for(std::chrono::seconds(15));
    client.Get(kMetrics, ms);
    // The answering count is computed from the settings, not measured; the state counts come from
    // the talvo_devices samples.
    std::printf("service: %d receivers, %d answer; talvo_devices: %.0f idle, %.0f casting, %.0f offline\n",
                settings.count, settings.count - settings.silent, Sample(client.Body(), "talvo_devices{state=\"idle\"}"),
                Sample(client.Body(), "talvo_devices{state=\"casting\"}"),
                Sample(client.Body(), "talvo_devices{state=\"offline\"}"));

    // The baselines come from the metrics body read just above.
    double loop_before = Sample(client.Body(), "talvo_service_loop_cpu_seconds_total");
    double process_before = Sample(client.Body(), "process_cpu_seconds_total");
    auto minute_start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(settings.minute));
    client.Get(kMetrics, ms);
    // The wall time is taken after the second metrics read, so it includes that read.
    double wall = std::chrono::duration<double>(Clock::now() - minute_start).count();
    double loop = Sample(client.Body(), "talvo_service_loop_cpu_seconds_total") - loop_before;
    double process = Sample(client.Body(), "process_cpu_seconds_total") - process_before;
    // The library's share is the whole process's CPU less the event loop's.
    std::printf("service: CPU over %.0f s of 5 s rounds: the service's event loop %.2f s = %.2f%% of one core "
                "(goal: under 10%%); the whole process %.2f s = %.1f%%, so the library's own %.1f%%; the last "
                "round took %.1f ms, its scan (registry read, changes found and written) %.1f ms\n",
                wall, loop, 100 * loop / wall, process, 100 * process / wall, 100 * (process - loop) / wall,
                1000 * Sample(client.Body(), "talvo_refresh_round_seconds"),
                1000 * Sample(client.Body(), "talvo_refresh_scan_seconds"));

    // The API's /metrics and the dedicated metrics address are measured separately, 50 requests
    // each.
    Latency(client, "GET /api/v1/devices", std::string(kApi) + "/api/v1/devices", 50);
    Latency(client, "GET /metrics on the API", std::string(kApi) + "/metrics", 50);
    Latency(client, "GET /metrics on the metrics address", kMetrics, 50);
    for (const char *format : {"json", "csv"}) {
        std::vector<double> runs;
        for (int i = 0; i < 5; ++i) {
            // The from=-Nd query is relative to now, so it covers the history written above.
            long status = client.Get(std::string(kApi) + "/api/v1/availability?from=-" +
                                         std::to_string(settings.days) + "d&format=" + format,
                                     ms);
            // A failed status is printed, but its time still counts among the runs; with 5 runs
            // the median is index 2.
            if (status != 200) std::printf("availability: status %ld\n", status);
            runs.push_back(ms);
        }
        std::sort(runs.begin(), runs.end());
        std::printf("availability: %zu devices over %d days as %s: median %.0f ms, slowest %.0f ms (goal: under "
                    "1 s)\n",
                    fleet.size(), settings.days, format, runs[runs.size() / 2], runs.back());
    }

    kill(service, SIGTERM);
    int status = 0;
    waitpid(service, &status, 0);
    // A service killed by a signal rather than exiting shows status -1. The history's size now can
    // be set beside the size written before the service ran.
    std::printf("service: stopped with status %d; history now %.1f MiB\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                fs::file_size(folder / talvod::kHistoryFileName) / 1048576.0);
    simulator.Stop();
    // The process leaves the folder before removing it.
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(folder);
    return 0;
}
