/*
 * Drives jobs through their runs. Tick calls Step for each job. Step may begin a due run
 * (MaybeBegin), checks sent commands for verification (Verify), and moves a running run on
 * (Advance, StartDevices). Commands go to a pool of eight worker threads, and each worker's
 * continuation reports back through Accepted, which marks the device sent or settles it. busy_
 * keeps each device to one command or verification at a time across all jobs, and in_flight_ caps
 * commands on the workers at 32. Changed jobs are saved through the store, and a save clears dirty
 * only when the store reports success.
 */
#include "jobs/job_runner.h"

#include <korvel.h>

#include "audit.h"
#include "auth.h"
#include "clock.h"
#include "cp936.h"
#include "event_loop.h"
#include "fleet_watcher.h"
#include "jobs/device_work.h"
#include "jobs/verification.h"
#include "library_errors.h"
#include "log.h"
#include "metrics.h"
#include "sqlite_db.h"
#include "workers.h"

namespace talvod {
namespace {

constexpr std::size_t kJobThreads = 8;
constexpr std::size_t kMostInFlight = 32; // commands queued or running on the job workers at once

// Devices that may still be started in this run: queued ones, and ones skipped because they were
// offline at their turn, which are retried when they come back.
bool Waiting(const JobDevice &device) {
    return device.outcome == kQueued || device.outcome == kSkippedOffline;
}

// The highest stage in the current run, or 0 when it has no devices. Advance and StartDevices read
// job.stage above this value as every stage having been gone through.
int LastStage(const JobRecord &job) {
    int last = 0;
    for (const JobDevice &device : job.devices) last = std::max(last, device.stage);
    return last;
}

// Runs may still begin or go on: pausing and cancelling apply.
bool Active(const JobRecord &job) { return job.state == kScheduled || job.state == kJobRunning; }

std::string JobName(const JobRecord &job) { return "job " + std::to_string(job.id) + " (" + job.spec.operation + ")"; }

std::vector<std::string> Macs(const JobRecord &job) {
    std::vector<std::string> macs;
    for (const JobDevice &device : job.devices) macs.push_back(device.mac);
    return macs;
}

} // namespace

JobRunner::JobRunner(JobStore &store, FleetWatcher &watcher, EventLoop &loop, Audit &audit, const Clock &clock)
    : store_(store), watcher_(watcher), audit_(audit), clock_(clock),
      workers_(std::make_unique<Workers>(loop, kJobThreads)) {}

JobRunner::~JobRunner() { Stop(); }

void JobRunner::Stop() {
    stopped_ = true;
    workers_->Stop();
}

// A device found running with sent unset had its command on a worker when the service ended, so it
// is queued again. One with sent set only awaits verification: it is marked busy and its round
// restarts at the watcher's current count. Each job is saved right away so the requeued states
// persist.
void JobRunner::Load() {
    for (JobRecord &job : store_.LoadAll()) {
        std::int64_t id = job.id;
        int requeued = 0;
        for (JobDevice &device : job.devices) {
            if (device.outcome != kRunning) continue;
            if (!device.sent) { // the service ended before the library answered: send again
                device.outcome = kQueued;
                device.dirty = true;
                ++requeued;
                continue;
            }
            device.round = watcher_.Rounds(); // verify from the refreshes of this run on
            busy_.insert(device.mac);
        }
        if (job.state == kJobRunning) {
            Log(JobName(job) + " continues run " + std::to_string(job.run) + ": " + SummaryText(OutcomeCounts(job)) +
                (requeued > 0 ? " (" + std::to_string(requeued) + " whose command was not answered queued again)" : ""));
        }
        jobs_.emplace(id, std::move(job));
        Save(jobs_.at(id));
    }
}

// The id is read only after Insert, so the map is keyed by the stored job's id. next_run is the
// first due time: now for an immediate job, the given time for an "at" job, or the next matching
// minute for a cron job.
const JobRecord &JobRunner::Create(const Operator &op, JobSpec spec) {
    JobRecord job;
    job.created = clock_.NowMs();
    job.op = op.name;
    job.spec = std::move(spec);
    job.next_run = job.spec.FirstRun(job.created);
    store_.Insert(job);
    Log(JobName(job) + " created by " + op.name + ": " + job.spec.Describe());
    std::int64_t id = job.id;
    return jobs_.emplace(id, std::move(job)).first->second;
}

const JobRecord *JobRunner::Find(std::int64_t id) const {
    auto found = jobs_.find(id);
    return found == jobs_.end() ? nullptr : &found->second;
}

// Nothing is begun or advanced after Stop. A job changed by its step is saved at once.
void JobRunner::Tick() {
    if (stopped_) return;
    std::int64_t now = clock_.NowMs();
    for (auto &[id, job] : jobs_) {
        Step(job, now);
        if (job.dirty) Save(job);
    }
}

// Order matters here. A run begun in this step is advanced in the same tick, and verifications
// settle before Advance judges whether the run has ended.
void JobRunner::Step(JobRecord &job, std::int64_t now) {
    if (job.state == kScheduled && !job.paused) MaybeBegin(job, now);
    Verify(job, now); // commands already sent are followed whatever became of the job
    if (job.state == kJobRunning) Advance(job, now);
}

void JobRunner::MaybeBegin(JobRecord &job, std::int64_t now) {
    // Returns when the job is not due yet, or has no run left to make (for example, a cron text
    // with no matching minute within five years).
    if (!job.next_run || *job.next_run > now) return;
    // While the window is open, its closing time becomes the run's window_end, which Advance
    // watches.
    std::optional<std::int64_t> window_end;
    if (job.spec.window && !(window_end = job.spec.window->OpenUntil(now))) return; // waits for it to open
    job.dirty = true;
    // The run acts under the creating account as it is now. A missing account gets type -1, which
    // the refusal text reads as the account being gone.
    Operator op{job.op, AccountType(job.op).value_or(-1)};
    if (!MayChange(op)) {
        // A refused job makes no further runs: its state leaves scheduled and next_run is cleared.
        job.state = kRefused;
        job.next_run.reset();
        job.reason = op.type < 0 ? "the account " + job.op + " that created it no longer exists"
                                 : "the account " + job.op + " that created it is no longer an administrator";
        Log(JobName(job) + " not run: " + job.reason);
        audit_.Record(op, "job.refused", {}, "job " + std::to_string(job.id) + ": " + job.reason,
                      ErrorName(ZR_QM_ERR_ACCESS_DENIED));
        return;
    }
    std::vector<std::string> macs = ResolveTarget(job);
    // StageOf gives each target position a stage from the wave sizes. The device list is rebuilt
    // for every run, so the previous run's outcomes are dropped here.
    std::vector<int> stages = StageOf(job.spec.waves, macs.size());
    job.run += 1;
    job.devices.clear();
    for (std::size_t i = 0; i < macs.size(); ++i) {
        JobDevice device;
        device.mac = macs[i];
        device.position = static_cast<int>(i);
        device.stage = stages[i];
        job.devices.push_back(std::move(device));
    }
    job.state = kJobRunning;
    job.reason.clear();
    job.run_started = now;
    job.window_end = window_end;
    job.stage = 0;
    job.next_run = job.spec.NextRunAfter(now);
    Log(JobName(job) + " begins run " + std::to_string(job.run) + " under " + job.op + " over " +
        std::to_string(macs.size()) + " devices");
    audit_.Record(op, "job.start", macs, "job " + std::to_string(job.id) + " run " + std::to_string(job.run) + ": " +
                  job.spec.Describe(), "ok");
    // An empty target ends the run at once, since there is no device to start.
    if (macs.empty()) FinishRun(job, now, "the target holds no device now");
}

std::vector<std::string> JobRunner::ResolveTarget(const JobRecord &job) const {
    std::vector<std::string> macs;
    const JobSpec &spec = job.spec;
    // A MAC-list target is used as given. Group and all targets are read from the watcher's
    // current devices, and a group target is filtered by the device's group name.
    if (spec.target == TargetKind::Macs) return spec.macs; // a MAC no longer managed fails as not found
    for (const LiveDevice &device : watcher_.Devices()) {
        if (spec.target == TargetKind::Group && FieldUtf8(device.info.Device_Group) != spec.group) continue;
        macs.push_back(device.mac);
    }
    return macs;
}

void JobRunner::Verify(JobRecord &job, std::int64_t now) {
    for (JobDevice &device : job.devices) {
        if (device.outcome != kRunning || !device.sent) continue;
        // Missing baselines count as 0. The round is the watcher's refresh count when the command
        // was accepted (or when Load took the run up), and it is passed to CheckDevice along with
        // the current count.
        Baseline baseline{device.base_run_time.value_or(0), device.base_reboots.value_or(0), device.round};
        Verdict verdict = CheckDevice(job.spec, watcher_.Find(device.mac), baseline, watcher_.Rounds());
        // The timeout runs from device.started, which Accepted resets to the acceptance time. For
        // example, with verify_timeout_ms of 600000 and acceptance at t, the device fails at the
        // first tick at or after t+600000.
        if (verdict.verified) {
            Settle(job, device, kVerified, "", now);
        } else if (now >= device.started.value_or(now) + job.spec.verify_timeout_ms) {
            Settle(job, device, kFailed,
                   "not verified within " + std::to_string(job.spec.verify_timeout_ms / 1000) + " s: " +
                       verdict.waiting_for,
                   now);
        }
    }
}

// A closed window takes precedence over the stop rule. Either one ends the waiting devices instead
// of starting more. A paused run starts nothing, but its running commands still settle.
void JobRunner::Advance(JobRecord &job, std::int64_t now) {
    bool closed = job.window_end && now >= *job.window_end;
    std::string stop = StopRuleHit(job);
    if (closed) {
        EndWaiting(job, kWindowClosed, now);
    } else if (!stop.empty()) {
        EndWaiting(job, kStopped, now);
    } else if (!job.paused) {
        StartDevices(job, now);
    }
    for (const JobDevice &device : job.devices) {
        if (device.outcome == kRunning) return; // a run ends once its commands have settled
    }
    bool all_final = true;
    for (const JobDevice &device : job.devices) all_final = all_final && IsFinal(device.outcome);
    bool stages_done = job.stage > LastStage(job);
    // The run ends with a reason when it was stopped or its window closed. Otherwise it ends once
    // every device is final, or, without a window, once every stage has been gone through even if
    // some devices are still skipped offline. With a window, offline devices keep the run open
    // until they are started or the window closes.
    if (!stop.empty()) {
        FinishRun(job, now, stop);
    } else if (closed) {
        FinishRun(job, now, "its window closed");
    } else if (all_final || (stages_done && !job.spec.window)) {
        // Without a window, devices still offline at the end stay "skipped offline".
        FinishRun(job, now, "");
    }
}

// Loops so that a stage settling within this pass lets the next stage start in the same tick.
// Devices of earlier stages are still tried, such as ones that were offline at their turn.
// stage_open marks a current-stage device that is neither final nor skipped offline, including
// ones just started and ones waiting for a run time to be read.
void JobRunner::StartDevices(JobRecord &job, std::int64_t now) {
    for (;;) {
        bool stage_open = false;
        for (JobDevice &device : job.devices) {
            if (device.stage > job.stage) continue;
            if (device.stage == job.stage && !IsFinal(device.outcome) && device.outcome != kSkippedOffline) {
                stage_open = true;
            }
            // A device is passed over when it is not waiting, is busy in any job, or the
            // 32-command cap is reached. Its state still counts toward stage_open.
            if (!Waiting(device) || busy_.count(device.mac) > 0 || in_flight_ >= kMostInFlight) continue;
            const LiveDevice *live = watcher_.Find(device.mac);
            // A device the watcher does not know fails at once as not found. A device with unknown
            // or false reachability is marked skipped offline, and dirty is set only when the
            // outcome actually changes.
            if (live == nullptr) {
                Settle(job, device, kFailed, ErrorName(ZR_QM_ERR_DEV_NOT_FOUND), now);
            } else if (!live->reachable.value_or(false)) {
                if (device.outcome != kSkippedOffline) {
                    device.outcome = kSkippedOffline;
                    device.dirty = job.dirty = true;
                }
            } else if (job.spec.Verification() == Verify::Restart && live->info.RunTime == 0) {
                // Back, but its run time not yet read: without it a restart cannot be seen.
                if (device.stage == job.stage) stage_open = true;
            } else {
                StartDevice(job, device, now);
                if (device.stage == job.stage) stage_open = true;
            }
        }
        // The next stage starts once this one has settled (devices offline
        // at their turn are tried when they come back, without holding it).
        if (stage_open || job.stage > LastStage(job)) return;
        // Moving past the last stage ends the loop. Before a new stage starts, the stop rule is
        // checked again, so failures in the stage just settled can halt the run.
        job.stage += 1;
        job.dirty = true;
        if (job.stage > LastStage(job)) return;
        if (!StopRuleHit(job).empty()) return;
    }
}

// Records the device's run time and reboot count before sending, as the baseline that verification
// compares against. StartDevices has already checked that the watcher knows the device.
void JobRunner::StartDevice(JobRecord &job, JobDevice &device, std::int64_t now) {
    const LiveDevice *live = watcher_.Find(device.mac);
    device.outcome = kRunning;
    device.error.clear();
    device.sent = false;
    device.started = now;
    device.base_run_time = live->info.RunTime;
    device.base_reboots = live->reboots;
    device.dirty = job.dirty = true;
    busy_.insert(device.mac);
    ++in_flight_;
    std::int64_t id = job.id;
    std::string mac = device.mac;
    JobSpec spec = job.spec;
    // The worker makes the blocking library calls on copies of the spec and MAC, and the returned
    // continuation reports the code through Accepted.
    workers_->Submit([this, id, mac, spec]() -> Workers::Continuation {
        int code = RunOnDevice(spec, mac);
        return [this, id, mac, code] { Accepted(id, mac, code); };
    });
}

// in_flight_ drops first, even when the job is gone. Only devices with this MAC that are still
// running are touched. A nonzero code fails the device. With no verification, a zero code settles
// it as done. Otherwise the device waits for Verify, with its clock and refresh round restarted
// from now.
void JobRunner::Accepted(std::int64_t id, const std::string &mac, int code) {
    --in_flight_;
    JobRecord *found = Lookup(id);
    if (found == nullptr) return;
    JobRecord &job = *found;
    std::int64_t now = clock_.NowMs();
    for (JobDevice &device : job.devices) {
        if (device.mac != mac || device.outcome != kRunning) continue;
        if (code != 0) {
            Settle(job, device, kFailed, ErrorName(code), now);
        } else if (job.spec.Verification() == Verify::None) {
            device.sent = true;
            Settle(job, device, kDone, "", now);
        } else {
            device.sent = true;
            device.started = now; // its verification time runs from here
            device.round = watcher_.Rounds();
            device.dirty = job.dirty = true;
        }
    }
    // Saved directly, since this is called outside Tick's save loop.
    Save(job);
}

void JobRunner::Settle(JobRecord &job, JobDevice &device, const std::string &outcome, const std::string &error,
                       std::int64_t now) {
    // busy_ is released only when leaving the running state. Settling a queued or offline device
    // leaves busy_ as it was.
    if (device.outcome == kRunning) busy_.erase(device.mac);
    device.outcome = outcome;
    device.error = error;
    device.finished = now;
    device.dirty = job.dirty = true;
    if (outcome == kFailed) Log(JobName(job) + ": " + device.mac + " failed: " + error);
}

void JobRunner::EndWaiting(JobRecord &job, const std::string &outcome, std::int64_t now) {
    for (JobDevice &device : job.devices) {
        if (Waiting(device)) Settle(job, device, outcome, "", now);
    }
}

// There are two rules: more than stop_after failures over the whole run, or a failed share
// strictly above stop_percent in any single stage. Integer arithmetic avoids rounding: with
// stop_percent 20, 1 failure of 5 (100 > 100 is false) does not stop the run, but 2 of 5 (200 >
// 100) does. Stages are reported counting from 1.
std::string JobRunner::StopRuleHit(const JobRecord &job) const {
    const JobSpec &spec = job.spec;
    if (!spec.stop_after && !spec.stop_percent) return "";
    std::map<int, std::pair<int, int>> stages; // stage -> failed, size
    int failed = 0;
    for (const JobDevice &device : job.devices) {
        auto &[stage_failed, size] = stages[device.stage];
        ++size;
        if (device.outcome == kFailed) {
            ++stage_failed;
            ++failed;
        }
    }
    if (spec.stop_after && failed > *spec.stop_after) {
        return "stopped: " + std::to_string(failed) + " devices failed, more than " + std::to_string(*spec.stop_after);
    }
    for (const auto &[stage, figures] : stages) {
        if (spec.stop_percent && figures.first * 100 > *spec.stop_percent * figures.second) {
            return "stopped: " + std::to_string(figures.first) + " of " + std::to_string(figures.second) +
                   " devices of stage " + std::to_string(stage + 1) + " failed, more than " +
                   std::to_string(*spec.stop_percent) + "%";
        }
    }
    return "";
}

void JobRunner::FinishRun(JobRecord &job, std::int64_t now, const std::string &why) {
    // The reason text decides the end state: of the reasons passed here, only StopRuleHit's
    // messages begin with "stopped".
    bool stopped = why.rfind("stopped", 0) == 0;
    job.finished = now;
    job.window_end.reset();
    job.reason = why;
    if (stopped) {
        job.state = kJobStopped;
        job.next_run.reset();
    } else if (job.spec.schedule == ScheduleKind::Cron) {
        job.state = kScheduled;
        // A cron job goes back to scheduled. If its next time passed during the run, the next time
        // after now is used, so the missed times are skipped.
        if (job.next_run && *job.next_run <= now) job.next_run = job.spec.NextRunAfter(now);
    } else {
        job.state = kJobDone;
    }
    job.dirty = true;
    std::map<std::string, int> counts = OutcomeCounts(job);
    std::string summary = SummaryText(counts);
    Log(JobName(job) + " run " + std::to_string(job.run) + " ended: " + summary + (why.empty() ? "" : "; " + why));
    // The audit result is "ok" only when no device failed, was stopped, was cut off by the window
    // or stayed offline. Indexing counts inserts a zero for any absent outcome.
    bool clean = counts[kFailed] == 0 && counts[kWindowClosed] == 0 && counts[kStopped] == 0 &&
                 counts[kSkippedOffline] == 0;
    audit_.Record(Operator{job.op, -1}, "job.run", Macs(job),
                  "job " + std::to_string(job.id) + " run " + std::to_string(job.run) + ": " + summary +
                      (why.empty() ? "" : "; " + why),
                  clean ? "ok" : stopped ? "stopped" : "incomplete");
}

JobRecord *JobRunner::Lookup(std::int64_t id) {
    auto found = jobs_.find(id);
    return found == jobs_.end() ? nullptr : &found->second;
}

JobRunner::Change JobRunner::Pause(std::int64_t id, std::string &message) {
    JobRecord *found = Lookup(id);
    if (found == nullptr) return Change::NotFound;
    JobRecord &job = *found;
    if (!Active(job)) {
        message = "job " + std::to_string(id) + " is " + job.state + "; only scheduled or running jobs pause";
        return Change::NotNow;
    }
    job.paused = true;
    job.dirty = true;
    Save(job);
    return Change::Done;
}

JobRunner::Change JobRunner::Resume(std::int64_t id, std::string &message) {
    JobRecord *found = Lookup(id);
    if (found == nullptr) return Change::NotFound;
    JobRecord &job = *found;
    if (!job.paused) {
        message = "job " + std::to_string(id) + " is not paused";
        return Change::NotNow;
    }
    job.paused = false;
    // Cron times missed while paused are skipped, not made up at once.
    std::int64_t now = clock_.NowMs();
    if (job.state == kScheduled && job.spec.schedule == ScheduleKind::Cron && job.next_run && *job.next_run < now) {
        job.next_run = job.spec.NextRunAfter(now);
    }
    job.dirty = true;
    Save(job);
    // Ticks every job at once, so the resumed job can move on without waiting for the next tick.
    Tick();
    return Change::Done;
}

// Waiting devices end as stopped. Commands already running keep going and are still verified,
// because Step calls Verify whatever the job's state. finished is set only when a run was in
// progress.
JobRunner::Change JobRunner::Cancel(std::int64_t id, const Operator &by, std::string &message) {
    JobRecord *found = Lookup(id);
    if (found == nullptr) return Change::NotFound;
    JobRecord &job = *found;
    if (!Active(job)) {
        message = "job " + std::to_string(id) + " is " + job.state + " already";
        return Change::NotNow;
    }
    std::int64_t now = clock_.NowMs();
    bool running = job.state == kJobRunning;
    EndWaiting(job, kStopped, now);
    job.state = kCancelled;
    job.paused = false;
    job.next_run.reset();
    job.reason = "cancelled by " + by.name;
    if (running) job.finished = now;
    job.dirty = true;
    Save(job);
    Log(JobName(job) + " " + job.reason);
    return Change::Done;
}

// dirty stays set when the store fails, so the next Tick tries to save the job again.
void JobRunner::Save(JobRecord &job) {
    if (store_.Save(job)) job.dirty = false;
}

// A paused job is counted under "paused" instead of its state. Every state in the fixed list is
// written, with 0 when no job is in it.
std::string JobRunner::Metrics() const {
    std::string text = "# HELP talvo_job_devices Devices of each job's current or last run, by outcome.\n"
                       "# TYPE talvo_job_devices gauge\n";
    std::map<std::string, int> states;
    for (const auto &[id, job] : jobs_) {
        ++states[job.paused ? "paused" : job.state];
        for (const auto &[outcome, count] : OutcomeCounts(job)) {
            text += "talvo_job_devices{job=\"" + std::to_string(id) + "\",operation=\"" + EscapeLabel(job.spec.operation) +
                    "\",outcome=\"" + outcome + "\"} " + std::to_string(count) + "\n";
        }
    }
    text += "# HELP talvo_jobs Jobs by state.\n# TYPE talvo_jobs gauge\n";
    for (const char *state : {kScheduled, kJobRunning, "paused", kJobDone, kJobStopped, kCancelled, kRefused}) {
        text += "talvo_jobs{state=\"" + std::string(state) + "\"} " + std::to_string(states[state]) + "\n";
    }
    return text;
}

} // namespace talvod
