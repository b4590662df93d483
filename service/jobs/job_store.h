// Jobs and their devices' outcomes in the service's SQLite database (the
// history file, tables "jobs" and "job_devices"), on a connection of their
// own, written from the event loop's thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jobs/job_spec.h"

namespace talvod {

class Database;

// A device's outcomes.
inline constexpr const char kQueued[] = "queued";
inline constexpr const char kRunning[] = "running";
inline constexpr const char kDone[] = "done";
inline constexpr const char kVerified[] = "verified";
inline constexpr const char kFailed[] = "failed";
inline constexpr const char kSkippedOffline[] = "skipped offline";
inline constexpr const char kWindowClosed[] = "window closed";
inline constexpr const char kStopped[] = "stopped";

// Every outcome, in the order summaries list them.
const std::vector<std::string> &Outcomes();
// No further work comes for a device with this outcome in its run.
bool IsFinal(const std::string &outcome);

struct JobDevice {
    std::string mac;
    int position = 0;
    int stage = 0;
    std::string outcome = kQueued;
    std::string error;
    bool sent = false;
    std::optional<std::int64_t> started;
    std::optional<std::int64_t> finished;
    std::optional<std::int64_t> base_run_time;
    std::optional<std::int64_t> base_reboots;
    bool dirty = true;             // not yet written
    std::uint64_t round = 0;       // not stored: the watcher's round count when the command was accepted
};

// A job's states.
inline constexpr const char kScheduled[] = "scheduled";
inline constexpr const char kJobRunning[] = "running";
inline constexpr const char kJobDone[] = "done";
inline constexpr const char kJobStopped[] = "stopped";
inline constexpr const char kCancelled[] = "cancelled";
inline constexpr const char kRefused[] = "refused";

struct JobRecord {
    std::int64_t id = 0;
    std::int64_t created = 0;
    std::string op; // the operator who created it (UTF-8)
    JobSpec spec;
    std::string state = kScheduled;
    bool paused = false;
    std::string reason;
    std::optional<std::int64_t> next_run;
    int run = 0;
    std::optional<std::int64_t> run_started;
    std::optional<std::int64_t> window_end;
    int stage = 0;
    std::optional<std::int64_t> finished;
    std::vector<JobDevice> devices; // of the current (or last) run
    bool dirty = false;             // not stored: the row needs writing
};

// How many of the run's devices have each outcome (every outcome listed).
std::map<std::string, int> OutcomeCounts(const JobRecord &job);
// "3 verified, 1 failed" (outcomes with none left out; "no devices" when empty).
std::string SummaryText(const std::map<std::string, int> &counts);

class JobStore {
public:
    // Opens the database at `path` (made and migrated by the history's writer). Throws DbError.
    explicit JobStore(const std::string &path);
    ~JobStore();

    // Stores a new job and sets its id.
    void Insert(JobRecord &job);
    // Writes the job's row and its devices marked dirty, in one transaction.
    // False when the write failed (logged); the marks stay for the next try.
    bool Save(JobRecord &job);
    // Every job with the devices of its current run. Throws DbError.
    std::vector<JobRecord> LoadAll();

private:
    std::unique_ptr<Database> db_;
};

} // namespace talvod
