/*
 * Keeps jobs and their devices' outcomes in two SQLite tables, and turns outcome counts into
 * summary text. Insert stores the spec as unformatted JSON with the creation fields, takes the new
 * row id, then calls Save so the rest of the row and every device still marked dirty go in one
 * transaction. Save clears the dirty marks only after a commit, so a failed write leaves them for
 * the next call. LoadAll reads every job in id order, parses each spec again, skips those that no
 * longer parse, then attaches only the device rows of each job's current run, ordered by position.
 */
#include "jobs/job_store.h"

#include <cjson/cJSON.h>

#include "log.h"
#include "sqlite_db.h"

namespace talvod {

const std::vector<std::string> &Outcomes() {
    // Built once on first call; SummaryText lists outcomes in this order, and OutcomeCounts seeds
    // one zero entry for each of them.
    static const std::vector<std::string> outcomes = {kQueued, kRunning, kDone, kVerified, kFailed,
                                                      kSkippedOffline, kWindowClosed, kStopped};
    return outcomes;
}

bool IsFinal(const std::string &outcome) {
    // Queued, running and skipped offline are the outcomes left out here.
    return outcome == kDone || outcome == kVerified || outcome == kFailed || outcome == kWindowClosed ||
           outcome == kStopped;
}

std::map<std::string, int> OutcomeCounts(const JobRecord &job) {
    std::map<std::string, int> counts;
    // Seeding zeros makes every known outcome present even for a job with no devices; an outcome
    // string outside the list still gets an entry of its own from the increment below.
    for (const std::string &outcome : Outcomes()) counts[outcome] = 0;
    for (const JobDevice &device : job.devices) ++counts[device.outcome];
    return counts;
}

std::string SummaryText(const std::map<std::string, int> &counts) {
    std::string text;
    for (const std::string &outcome : Outcomes()) {
        auto found = counts.find(outcome);
        if (found == counts.end() || found->second == 0) continue;
        // With verified 3, failed 1 and every other count 0 this yields "3 verified, 1 failed";
        // zero counts and keys not in Outcomes() are skipped, so all zeros give "no devices".
        text += (text.empty() ? "" : ", ") + std::to_string(found->second) + " " + outcome;
    }
    return text.empty() ? "no devices" : text;
}

JobStore::JobStore(const std::string &path) : db_(Database::Open(path, false)) {
    // SQLite leaves foreign keys off on each new connection, so this connection turns them on
    // itself.
    db_->Exec("PRAGMA foreign_keys = ON");
}

JobStore::~JobStore() = default;

void JobStore::Insert(JobRecord &job) {
    cJSON *json = JobSpecJson(job.spec);
    char *text = cJSON_PrintUnformatted(json);
    // The printed text is copied before its buffer and the JSON tree are freed.
    std::string spec = text;
    cJSON_free(text);
    cJSON_Delete(json);
    Statement insert = db_->Prepare("INSERT INTO jobs (created, operator, spec, state) VALUES (?, ?, ?, ?)");
    insert.Bind(1, job.created).Bind(2, job.op).Bind(3, spec).Bind(4, job.state).Run();
    // The id must be set before Save, whose UPDATE and device rows are keyed on job.id.
    job.id = db_->LastInsertId();
    Save(job);
}

bool JobStore::Save(JobRecord &job) {
    try {
        Transaction transaction(*db_);
        Statement row = db_->Prepare(
            "UPDATE jobs SET state = ?, paused = ?, reason = ?, next_run = ?, run = ?, run_started = ?, "
            "window_end = ?, stage = ?, finished = ? WHERE id = ?");
        row.Bind(1, job.state).Bind(2, std::int64_t{job.paused}).BindTextOrNull(3, job.reason).Bind(4, job.next_run);
        row.Bind(5, std::int64_t{job.run}).Bind(6, job.run_started).Bind(7, job.window_end);
        row.Bind(8, std::int64_t{job.stage}).Bind(9, job.finished).Bind(10, job.id).Run();
        Statement device = db_->Prepare(
            "INSERT OR REPLACE INTO job_devices (job_id, run, mac, position, stage, outcome, error, sent, started, "
            "finished, base_run_time, base_reboots) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // The one prepared statement is rebound and run again for each device; clean devices are
        // skipped, so a Save writes only what changed.
        for (const JobDevice &d : job.devices) {
            if (!d.dirty) continue;
            device.Bind(1, job.id).Bind(2, std::int64_t{job.run}).Bind(3, d.mac).Bind(4, std::int64_t{d.position});
            device.Bind(5, std::int64_t{d.stage}).Bind(6, d.outcome).BindTextOrNull(7, d.error);
            device.Bind(8, std::int64_t{d.sent}).Bind(9, d.started).Bind(10, d.finished);
            device.Bind(11, d.base_run_time).Bind(12, d.base_reboots).Run();
        }
        transaction.Commit();
    } catch (const DbError &error) {
        Log("could not write job " + std::to_string(job.id) + ": " + error.what());
        return false;
    }
    // Cleared only here, after a successful commit, so devices from a failed write are sent again
    // next time.
    for (JobDevice &d : job.devices) d.dirty = false;
    return true;
}

std::vector<JobRecord> JobStore::LoadAll() {
    std::vector<JobRecord> jobs;
    Statement rows = db_->Prepare("SELECT id, created, operator, spec, state, paused, reason, next_run, run, "
                                  "run_started, window_end, stage, finished FROM jobs ORDER BY id");
    while (rows.Step()) {
        JobRecord job;
        job.id = rows.Int(0);
        job.created = rows.Int(1);
        job.op = rows.Text(2);
        std::string error;
        cJSON *json = cJSON_Parse(rows.Text(3).c_str());
        // The creation time stands in for now, so relative times are read against when the job was
        // made.
        std::optional<JobSpec> spec = ParseJobSpec(json, job.created, error);
        cJSON_Delete(json);
        // The unreadable job is left out entirely, and its device rows are never read.
        if (!spec) {
            Log("job " + std::to_string(job.id) + " is stored unreadably (" + error + "); left out");
            continue;
        }
        job.spec = *spec;
        job.state = rows.Text(4);
        job.paused = rows.Int(5) != 0;
        job.reason = rows.Text(6);
        job.next_run = rows.IntOrNull(7);
        job.run = static_cast<int>(rows.Int(8));
        job.run_started = rows.IntOrNull(9);
        job.window_end = rows.IntOrNull(10);
        job.stage = static_cast<int>(rows.Int(11));
        job.finished = rows.IntOrNull(12);
        jobs.push_back(std::move(job));
    }
    Statement devices = db_->Prepare("SELECT mac, position, stage, outcome, error, sent, started, finished, "
                                     "base_run_time, base_reboots FROM job_devices WHERE job_id = ? AND run = ? "
                                     "ORDER BY position");
    for (JobRecord &job : jobs) {
        devices.Bind(1, job.id).Bind(2, std::int64_t{job.run});
        while (devices.Step()) {
            JobDevice d;
            d.mac = devices.Text(0);
            d.position = static_cast<int>(devices.Int(1));
            d.stage = static_cast<int>(devices.Int(2));
            d.outcome = devices.Text(3);
            d.error = devices.Text(4);
            d.sent = devices.Int(5) != 0;
            d.started = devices.IntOrNull(6);
            d.finished = devices.IntOrNull(7);
            d.base_run_time = devices.IntOrNull(8);
            d.base_reboots = devices.IntOrNull(9);
            // Loaded rows already match the database; round is not stored and stays 0.
            d.dirty = false;
            job.devices.push_back(std::move(d));
        }
        devices.Reset();
    }
    return jobs;
}

} // namespace talvod
