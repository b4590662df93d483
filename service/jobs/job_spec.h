// What a job is asked to do: its operation, its target, when it runs, its
// window, waves, stop rule and verification. Read from the API's JSON
// (which is also how it is stored), checked field by field so that a bad
// request gets one clear message and creates nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jobs/cron.h"
#include "jobs/plan.h"

struct cJSON;

namespace talvod {

// How a device's work is checked afterwards.
enum class Verify {
    None,    // the library's acceptance is the outcome ("done")
    Restart, // back online with its run time restarted
    Install, // back online, and with the expected firmware version when one is given
};

struct OperationRule {
    const char *name;
    Verify verify;
    bool file;       // takes "file"
    bool command;    // takes "command" (control words)
    bool passwords;  // takes "current" and "new"
};

// The operations a job can run; nothing for an unknown name.
const OperationRule *FindOperation(const std::string &name);
// "reboot, reset, ..." for messages.
std::string OperationNames();

// A control command's word ("sleep", "reboot", ...) as the library's number.
std::optional<int> ControlCommand(const std::string &word);

enum class TargetKind { Macs, Group, All };
enum class ScheduleKind { Now, At, Cron };

struct JobSpec {
    std::string operation;
    std::string command;          // control word
    std::string file;             // path on the service's machine
    std::string version;          // the firmware version an install must report
    std::string current_password; // password change: the receivers' password now
    std::string new_password;

    TargetKind target = TargetKind::All;
    std::vector<std::string> macs; // canonical
    std::string group;              // UTF-8

    ScheduleKind schedule = ScheduleKind::Now;
    std::int64_t at_ms = 0;
    std::string cron;
    std::optional<Window> window;
    std::vector<WaveSize> waves{{true, 100}};
    std::optional<int> stop_after;   // stop when more than this many devices failed
    std::optional<int> stop_percent; // ... or more than this share of a stage
    std::int64_t verify_timeout_ms = 300000;

    const OperationRule &Rule() const { return *FindOperation(operation); }
    // How its devices are checked: as the operation's rule says, and a
    // control command that reboots or resets like a reboot.
    Verify Verification() const;
    // The next run at or after `now_ms` for "at" and "now" (once), or the
    // cron's next minute after `now_ms`; nothing when there is none.
    std::optional<std::int64_t> FirstRun(std::int64_t now_ms) const;
    std::optional<std::int64_t> NextRunAfter(std::int64_t ms) const;
    // A short description for the audit trail ("reboot group=X cron=0 2 * * *").
    std::string Describe() const;
};

// The spec a JSON request describes, or nothing with `error` set. Checks
// everything that needs no library call; `now_ms` reads relative times.
std::optional<JobSpec> ParseJobSpec(const cJSON *request, std::int64_t now_ms, std::string &error);
// The stored form (ParseJobSpec reads it back). Passwords included.
cJSON *JobSpecJson(const JobSpec &spec);

} // namespace talvod
