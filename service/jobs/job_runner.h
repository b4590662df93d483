// The scheduler: it begins each job's runs at their time inside their
// window, under the creating operator's name (refusing the run when the
// account is gone or lost its rights), starts the devices stage by stage on
// workers of its own, verifies them, applies the stop rule, and ends a run
// when its devices are done, the rule stopped it or its window closed.
// Everything it decides happens on the event loop's thread; every change is
// written to the store at once, so a restart continues where it stood.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "jobs/job_store.h"

namespace talvod {

class Audit;
class Clock;
class EventLoop;
class FleetWatcher;
class Workers;
struct Operator;

class JobRunner {
public:
    JobRunner(JobStore &store, FleetWatcher &watcher, EventLoop &loop, Audit &audit, const Clock &clock);
    ~JobRunner();
    JobRunner(const JobRunner &) = delete;
    JobRunner &operator=(const JobRunner &) = delete;

    // Takes up the stored jobs: a run that was going on continues; a device
    // whose command was not yet accepted is queued again.
    void Load();
    // Begins due runs and moves the running ones on.
    void Tick();
    // Lets the running commands end and takes no more (at shutdown).
    void Stop();

    // Stores a new job of `op`. Throws DbError.
    const JobRecord &Create(const Operator &op, JobSpec spec);

    enum class Change { Done, NotFound, NotNow };
    // `message` says why a change could not be made.
    Change Pause(std::int64_t id, std::string &message);
    Change Resume(std::int64_t id, std::string &message);
    Change Cancel(std::int64_t id, const Operator &by, std::string &message);

    const std::map<std::int64_t, JobRecord> &Jobs() const { return jobs_; }
    const JobRecord *Find(std::int64_t id) const;

    // The jobs' lines of the Prometheus exposition.
    std::string Metrics() const;

private:
    JobRecord *Lookup(std::int64_t id);
    void Step(JobRecord &job, std::int64_t now);
    void MaybeBegin(JobRecord &job, std::int64_t now);
    std::vector<std::string> ResolveTarget(const JobRecord &job) const;
    void Verify(JobRecord &job, std::int64_t now);
    void Advance(JobRecord &job, std::int64_t now);
    void StartDevices(JobRecord &job, std::int64_t now);
    void StartDevice(JobRecord &job, JobDevice &device, std::int64_t now);
    void Accepted(std::int64_t id, const std::string &mac, int code);
    void Settle(JobRecord &job, JobDevice &device, const std::string &outcome, const std::string &error,
                std::int64_t now);
    void EndWaiting(JobRecord &job, const std::string &outcome, std::int64_t now);
    void FinishRun(JobRecord &job, std::int64_t now, const std::string &why);
    std::string StopRuleHit(const JobRecord &job) const;
    void Save(JobRecord &job);

    JobStore &store_;
    FleetWatcher &watcher_;
    Audit &audit_;
    const Clock &clock_;
    std::unique_ptr<Workers> workers_;
    std::map<std::int64_t, JobRecord> jobs_;
    std::set<std::string> busy_; // devices with a command or its verification under way, over all jobs
    std::size_t in_flight_ = 0;  // commands on the workers
    bool stopped_ = false;
};

} // namespace talvod
