// A job of talvod at fleet size: a reboot of 1,000 receivers in waves of
// 1 %, 10 % and 100 % with verification, against talvo-receiver-sim with a
// short reboot time, talvod and the simulator in child processes.
//
// It reports the job's total time beside the least it can take: each of the
// three stages needs the receivers' reboot time and then a refresh round
// begun after it (verification reads the service's own rounds), so about
// stages x (reboot + 2 refresh periods). And the service's CPU while the job
// runs, from its metrics (the event loop's and the whole process's).
//
//   scripts/testnet build/bench/jobs_bench [--count N] [--reboot-ms MS] [--refresh-ms MS]
#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cjson/cJSON.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench_options.h"
#include "sim_process.h"
#include "talvo_sim/fleet.h"
#include "testnet_guard.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Base address of talvod's API. Every Request path is appended to it, and the CPU baselines also
// come from its /metrics path.
constexpr const char *kApi = "http://127.0.0.1:8740";

// libcurl write callback. It appends each received chunk to the std::string handed over through
// CURLOPT_WRITEDATA and returns the full byte count, since returning less makes libcurl abort the
// transfer.
std::size_t Collect(char *data, std::size_t size, std::size_t count, void *body) {
    static_cast<std::string *>(body)->append(data, size * count);
    return size * count;
}

// The status of one request; its body in `body`.
long Request(const std::string &path, const std::string *post, std::string &body) {
    // Each call makes and cleans up its own easy handle, so nothing is shared between polls.
    CURL *curl = curl_easy_init();
    body.clear();
    std::string url = std::string(kApi) + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(curl, CURLOPT_USERPWD, "admin:pelun");
    // The 60 s timeout bounds every call. On a timeout or a refused connection, curl_easy_perform
    // fails, the status stays 0, and callers see neither 200 nor 201.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    // With a body the request becomes a POST; without one it stays a GET.
    if (post != nullptr) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, post->c_str());
    long status = 0;
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    return status;
}

// Finds a sample by searching for a newline, the exact name and a space, so only a line that
// starts with that name and has no labels matches. stod then reads the number after the space and
// stops at the line end. For example, "\nprocess_cpu_seconds_total 12.5\n" gives 12.5; a missing
// name gives -1.
double Sample(const std::string &exposition, const std::string &name) {
    std::size_t at = exposition.find("\n" + name + " ");
    return at == std::string::npos ? -1 : std::stod(exposition.substr(at + name.size() + 2));
}

// Counts the devices whose "reachable" field is JSON true; a missing field counts as 0. It returns
// -1 when the list request is not 200, which keeps the caller's wait loop going because -1 is
// below any count.
int Reachable() {
    std::string body;
    if (Request("/api/v1/devices", nullptr, body) != 200) return -1;
    cJSON *devices = cJSON_Parse(body.c_str());
    int reachable = 0;
    const cJSON *device = nullptr;
    cJSON_ArrayForEach(device, devices) reachable += cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(device, "reachable"));
    cJSON_Delete(devices);
    return reachable;
}

// Starts talvod with this data folder and refresh period; its output goes to talvod.log in the
// same folder.
pid_t StartService(const std::string &folder, int refresh_ms) {
    return korvel::bench::SpawnLogged({TALVOD_PROGRAM, "--data", folder, "--refresh-ms", std::to_string(refresh_ms)}, folder + "/talvod.log");
}

} // namespace

int main(int argc, char **argv) {
    korvel::testing::RequireTestNetwork(argv[0]);
    korvel::bench::RaiseOpenFileLimit();
    // libcurl needs its global init before any easy handle is made.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const int count = korvel::bench::IntOption(argc, argv, "--count", 1000);
    const int reboot_ms = korvel::bench::IntOption(argc, argv, "--reboot-ms", 3000);
    const int refresh_ms = korvel::bench::IntOption(argc, argv, "--refresh-ms", 2000);
    // The count and base address here match the simulator's arguments below, so the device store
    // and the simulated receivers list the same fleet.
    const auto fleet = talvo_sim::GenerateFleet(count, "mixed", "127.1.0.1");

    // The process id in the folder name keeps runs that happen at the same time apart.
    fs::path folder = fs::temp_directory_path() / ("jobs_bench." + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::current_path(folder);
    korvel::bench::WriteDeviceStore(fleet);
    korvel::bench::SimulatorProcess simulator({"--count", std::to_string(count), "--base", "127.1.0.1", "--quiet",
                                               "--log-limit", "20", "--reboot-ms", std::to_string(reboot_ms)});
    if (!simulator.WaitReady()) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }
    pid_t service = StartService(folder.string(), refresh_ms);
    auto started = Clock::now();
    // Polls every 500 ms for up to 120 s. If not every receiver comes up, the run still goes on
    // and prints how many did.
    while (Reachable() < count && Clock::now() - started < std::chrono::seconds(120)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    std::printf("jobs: %d receivers reachable through talvod (refresh every %d ms, reboots take %d ms)\n",
                Reachable(), refresh_ms, reboot_ms);

    // CPU baselines are taken just before the job is posted, so the differences below cover only
    // the job.
    std::string metrics;
    Request("/metrics", nullptr, metrics);
    double loop_before = Sample(metrics, "talvo_service_loop_cpu_seconds_total");
    double process_before = Sample(metrics, "process_cpu_seconds_total");
    double simulator_before = simulator.CpuSeconds();
    // Reboots every device in three waves and verifies each one, allowing 300 s for verification.
    const std::string job = R"({"operation":"reboot","all":true,"waves":"1%,10%,100%","verify_timeout_s":300})";
    std::string body;
    auto begun = Clock::now();
    // The service answers a created job with 201; any other status ends the run.
    if (Request("/api/v1/jobs", &job, body) != 201) {
        std::fprintf(stderr, "the job was refused: %s\n", body.c_str());
        return 1;
    }
    // std::map keeps the stages in order for the printout.
    std::map<int, double> stage_done; // stage -> seconds from the start when its last device settled
    std::string state;
    std::string summary;
    // Polls every 200 ms for at most 10 minutes. It reads job 1, the only job this run creates.
    while (Clock::now() - begun < std::chrono::minutes(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (Request("/api/v1/jobs/1", nullptr, body) != 200) continue;
        cJSON *shown = cJSON_Parse(body.c_str());
        // The time is taken after the response arrives, so stage times are only as fine as the
        // poll interval plus the request time.
        double now = std::chrono::duration<double>(Clock::now() - begun).count();
        std::map<int, int> open;
        const cJSON *device = nullptr;
        cJSON_ArrayForEach(device, cJSON_GetObjectItemCaseSensitive(shown, "devices")) {
            int stage = cJSON_GetObjectItemCaseSensitive(device, "stage")->valueint;
            std::string outcome = cJSON_GetObjectItemCaseSensitive(device, "outcome")->valuestring;
            // Adds the bool to the count of open devices for the stage. operator[] also creates a
            // 0 entry for a stage whose devices have all settled, so that stage can be recorded
            // below.
            open[stage] += outcome == "queued" || outcome == "running";
        }
        for (const auto &[stage, waiting] : open) {
            // A stage is stamped only at the first poll that finds it with no queued or running
            // device.
            if (waiting == 0 && stage_done.count(stage) == 0) stage_done[stage] = now;
        }
        state = cJSON_GetObjectItemCaseSensitive(shown, "state")->valuestring;
        char *text = cJSON_PrintUnformatted(cJSON_GetObjectItemCaseSensitive(shown, "summary"));
        summary = text;
        cJSON_free(text);
        cJSON_Delete(shown);
        // The loop ends once the state leaves "running". If it never does within 10 minutes, state
        // stays "running" and the exit code is 1.
        if (state != "running") break;
    }
    double total = std::chrono::duration<double>(Clock::now() - begun).count();
    Request("/metrics", nullptr, metrics);
    double loop = Sample(metrics, "talvo_service_loop_cpu_seconds_total") - loop_before;
    double process = Sample(metrics, "process_cpu_seconds_total") - process_before;
    // With the defaults: 3 × (3000 + 2 × 2000) / 1000 = 21 s.
    double floor = 3 * (reboot_ms + 2.0 * refresh_ms) / 1000.0;
    std::printf("jobs: reboot of %d receivers in waves 1%%,10%%,100%%: %s after %.1f s; %s\n", count, state.c_str(),
                total, summary.c_str());
    for (const auto &[stage, seconds] : stage_done) std::printf("jobs: stage %d settled at %.1f s\n", stage, seconds);
    std::printf("jobs: the least it can take: 3 stages x (reboot %.1f s + 2 refresh periods %.1f s) = %.1f s; "
                "took %.2f times that\n",
                reboot_ms / 1000.0, 2.0 * refresh_ms / 1000.0, floor, total / floor);
    // Percent of one core is CPU seconds over wall seconds; for example, 2.1 s of loop CPU in a 42
    // s job is 5 %.
    std::printf("jobs: talvod's CPU during the job: event loop %.2f s (%.1f%% of one core), whole process %.2f s "
                "(%.1f%%); the simulator's %.2f s\n",
                loop, 100 * loop / total, process, 100 * process / total, simulator.CpuSeconds() - simulator_before);

    // Waiting for the service to end before the simulator stops and the folder is removed keeps it
    // from writing into a deleted folder.
    kill(service, SIGTERM);
    int status = 0;
    waitpid(service, &status, 0);
    simulator.Stop();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(folder);
    // Only a job whose last read state is "done" makes the run succeed.
    return state == "done" ? 0 : 1;
}
