/*
 * Turns a job request's JSON into a JobSpec, and holds the table of operations and what each one
 * needs. ParseJobSpec rejects unknown members, then reads the operation, target, schedule and
 * stages in that order. It reads them through a Reader that keeps only the first problem, so later
 * readers still run but the earliest error is the one reported. JobSpec's schedule methods parse
 * the cron text again each time a run time is asked for. JobSpecJson writes a spec out under the
 * same member names.
 */
#include "jobs/job_spec.h"

#include <cjson/cJSON.h>

#include <set>

#include "query/api_query.h"
#include "query/time_text.h"

namespace talvod {
namespace {

// Each row gives the name and how success is verified, then whether the operation needs a file, a
// control command, and the current and new passwords, in that order as ReadOperation reads them.
constexpr OperationRule kOperations[] = {
    {"reboot", Verify::Restart, false, false, false},
    {"reset", Verify::Restart, false, false, false},
    {"wifi-on", Verify::None, false, false, false},
    {"wifi-off", Verify::None, false, false, false},
    {"control", Verify::None, false, true, false},
    {"startup-image", Verify::None, true, false, false},
    {"standby-image", Verify::None, true, false, false},
    {"kernel", Verify::Install, true, false, false},
    {"filesystem", Verify::Install, true, false, false},
    {"upgrade", Verify::Install, true, false, false},
    {"password", Verify::None, false, false, true},
};

struct ControlWord {
    const char *word;
    int command;
};
// The words a control job accepts and the command number each is sent as; ControlCommand looks
// them up here.
constexpr ControlWord kControlWords[] = {{"sleep", 0},    {"wakeup", 1},  {"reboot", 2},  {"shutdown", 3},
                                         {"reset", 4},    {"wifi-on", 5}, {"wifi-off", 6}};

constexpr std::int64_t kLongestVerifySeconds = 24 * 3600;
constexpr std::size_t kLongestPath = 1023;

// Reads the members of the request, remembering the first problem.
class Reader {
public:
    explicit Reader(const cJSON *object) : object_(object) {}

    // An absent member gives nothing and no error. A member of another type records an error and
    // also gives nothing, so callers check Failed to tell the two apart.
    std::optional<std::string> Text(const char *name) {
        const cJSON *item = cJSON_GetObjectItemCaseSensitive(object_, name);
        if (item == nullptr) return std::nullopt;
        if (!cJSON_IsString(item)) {
            Fail(std::string("\"") + name + "\" must be a text");
            return std::nullopt;
        }
        return std::string(item->valuestring);
    }

    // Accepts only numbers that are whole and within low..high. For example, with a 0..99 range,
    // 2.5 and 100 fail, while 30.0 passes as 30.
    std::optional<std::int64_t> Whole(const char *name, std::int64_t low, std::int64_t high) {
        const cJSON *item = cJSON_GetObjectItemCaseSensitive(object_, name);
        if (item == nullptr) return std::nullopt;
        double value = cJSON_IsNumber(item) ? item->valuedouble : -1;
        if (!cJSON_IsNumber(item) || value != static_cast<double>(static_cast<std::int64_t>(value)) || value < low ||
            value > high) {
            Fail(std::string("\"") + name + "\" must be a whole number from " + std::to_string(low) + " to " +
                 std::to_string(high));
            return std::nullopt;
        }
        return static_cast<std::int64_t>(value);
    }

    bool Has(const char *name) const { return cJSON_GetObjectItemCaseSensitive(object_, name) != nullptr; }
    const cJSON *Item(const char *name) const { return cJSON_GetObjectItemCaseSensitive(object_, name); }

    // Only the first failure is kept; later ones are dropped.
    void Fail(const std::string &message) {
        if (error_.empty()) error_ = message;
    }
    bool Failed() const { return !error_.empty(); }
    const std::string &Error() const { return error_; }

private:
    const cJSON *object_;
    std::string error_;
};

// Each optional member belongs to certain operations only: command to control, file to
// file-sending operations, version to installs, and current and new to password jobs. Giving one
// to any other operation fails.
void ReadOperation(Reader &in, JobSpec &spec) {
    std::optional<std::string> operation = in.Text("operation");
    // When "operation" is present but not a text, the type error already recorded is the one kept.
    if (!operation) return in.Fail(in.Failed() ? in.Error() : "give the \"operation\": " + OperationNames());
    const OperationRule *rule = FindOperation(*operation);
    if (rule == nullptr) return in.Fail("unknown operation \"" + *operation + "\"; one of " + OperationNames());
    spec.operation = *operation;
    std::optional<std::string> command = in.Text("command"), file = in.Text("file"), version = in.Text("version");
    std::optional<std::string> current = in.Text("current"), next = in.Text("new");
    if (rule->command) {
        if (!command || !ControlCommand(*command)) {
            return in.Fail("a control job takes \"command\": sleep, wakeup, reboot, shutdown, reset, wifi-on or "
                           "wifi-off");
        }
        spec.command = *command;
    } else if (command) {
        return in.Fail("\"command\" belongs to control jobs only");
    }
    if (rule->file) {
        if (!file || file->empty()) return in.Fail("the " + *operation + " job needs the \"file\" to send");
        // Only the path's form is checked here (absolute, at most 1023 bytes), not the file
        // itself.
        if (file->front() != '/') return in.Fail("the \"file\" must be an absolute path on the service's machine");
        if (file->size() > kLongestPath) return in.Fail("the \"file\" path is longer than 1023 bytes");
        spec.file = *file;
    } else if (file) {
        return in.Fail("the " + *operation + " job takes no \"file\"");
    }
    if (version) {
        if (rule->verify != Verify::Install) return in.Fail("\"version\" is checked after installs only");
        spec.version = *version;
    }
    if (rule->passwords) {
        // The new password must be 6 to 16 bytes, since size counts bytes rather than characters.
        // The current password only has to be non-empty.
        if (!current || !next || current->empty() || next->size() < 6 || next->size() > 16) {
            return in.Fail("a password job takes the receivers' \"current\" password and the \"new\" one "
                           "(6 to 16 characters)");
        }
        spec.current_password = *current;
        spec.new_password = *next;
    } else if (current || next) {
        return in.Fail("\"current\" and \"new\" belong to password jobs only");
    }
}

void ReadTarget(Reader &in, JobSpec &spec) {
    // Counts which target members are present, whatever their values; for example, "all": false
    // together with "macs" counts as two and fails. In a MAC list, any invalid entry fails the
    // whole list. Entries are put in canonical form, and duplicates are dropped while the first
    // order is kept. When only "all" is given, it must be true, and the target is left as it was.
    int given = in.Has("macs") + in.Has("group") + in.Has("all");
    if (given != 1) return in.Fail("give exactly one target: \"macs\", \"group\" or \"all\": true");
    if (const cJSON *macs = in.Item("macs")) {
        if (!cJSON_IsArray(macs) || cJSON_GetArraySize(macs) == 0) {
            return in.Fail("\"macs\" must be a list of MAC addresses with at least one");
        }
        std::set<std::string> seen;
        const cJSON *item = nullptr;
        cJSON_ArrayForEach(item, macs) {
            std::optional<std::string> mac = cJSON_IsString(item) ? CanonicalMac(item->valuestring) : std::nullopt;
            if (!mac) return in.Fail("\"macs\" holds something that is no MAC address (02:54:56:00:00:01)");
            if (seen.insert(*mac).second) spec.macs.push_back(*mac);
        }
        spec.target = TargetKind::Macs;
    } else if (in.Has("group")) {
        std::optional<std::string> group = in.Text("group");
        if (!group || group->empty()) return in.Fail("\"group\" must be a group's name");
        spec.group = *group;
        spec.target = TargetKind::Group;
    } else if (!cJSON_IsTrue(in.Item("all"))) {
        return in.Fail("\"all\" must be true (the whole fleet)");
    }
}

// With neither at nor cron, the schedule stays as the spec has it. "at" is read relative to
// now_ms. A cron text is only validated here; the text itself is kept and parsed again whenever
// run times are needed. A window may come with any schedule.
void ReadSchedule(Reader &in, JobSpec &spec, std::int64_t now_ms) {
    if (in.Has("at") && in.Has("cron")) return in.Fail("give \"at\" or \"cron\", not both");
    if (in.Has("at")) {
        std::optional<std::string> at = in.Text("at");
        if (!at) return;
        std::string error;
        std::optional<std::int64_t> ms = ParseTimeText(*at, now_ms, error);
        if (!ms) return in.Fail("\"at\": " + error);
        spec.schedule = ScheduleKind::At;
        spec.at_ms = *ms;
    } else if (in.Has("cron")) {
        std::optional<std::string> cron = in.Text("cron");
        if (!cron) return;
        std::string error;
        if (!CronSchedule::Parse(*cron, error)) return in.Fail("\"cron\": " + error);
        spec.schedule = ScheduleKind::Cron;
        spec.cron = *cron;
    }
    if (in.Has("window")) {
        std::optional<std::string> window = in.Text("window");
        if (!window) return;
        std::string error;
        spec.window = Window::Parse(*window, error);
        if (!spec.window) return in.Fail("\"window\": " + error);
    }
}

void ReadStages(Reader &in, JobSpec &spec) {
    if (in.Has("waves")) {
        std::optional<std::string> waves = in.Text("waves");
        if (!waves) return;
        std::string error;
        std::optional<std::vector<WaveSize>> parsed = ParseWaves(*waves, error);
        if (!parsed) return in.Fail("\"waves\": " + error);
        spec.waves = *parsed;
    }
    // Absent numbers keep the spec's defaults. stop_percent is limited to 0..99, so 100 is
    // refused. For example, verify_timeout_s 600 becomes 600000 ms, and the longest allowed is one
    // day.
    if (auto n = in.Whole("stop_after", 0, 1000000)) spec.stop_after = static_cast<int>(*n);
    if (auto p = in.Whole("stop_percent", 0, 99)) spec.stop_percent = static_cast<int>(*p);
    if (auto s = in.Whole("verify_timeout_s", 1, kLongestVerifySeconds)) spec.verify_timeout_ms = *s * 1000;
}

} // namespace

const OperationRule *FindOperation(const std::string &name) {
    for (const OperationRule &rule : kOperations) {
        if (name == rule.name) return &rule;
    }
    return nullptr;
}

std::string OperationNames() {
    std::string names;
    for (const OperationRule &rule : kOperations) names += (names.empty() ? "" : ", ") + std::string(rule.name);
    return names;
}

std::optional<int> ControlCommand(const std::string &word) {
    for (const ControlWord &control : kControlWords) {
        if (word == control.word) return control.command;
    }
    return std::nullopt;
}

Verify JobSpec::Verification() const {
    // A control job whose command is reboot or reset restarts the device, so it is verified as a
    // restart although the control row says none.
    if (operation == "control" && (command == "reboot" || command == "reset")) return Verify::Restart;
    return Rule().verify;
}

// Now runs at creation time, At at its parsed time, and Cron at the first matching minute after
// now, which may not exist.
std::optional<std::int64_t> JobSpec::FirstRun(std::int64_t now_ms) const {
    switch (schedule) {
    case ScheduleKind::Now: return now_ms;
    case ScheduleKind::At: return at_ms;
    case ScheduleKind::Cron: return NextRunAfter(now_ms);
    }
    return std::nullopt;
}

// Parses the stored text on each call; a text that fails to parse gives no next run rather than an
// error.
std::optional<std::int64_t> JobSpec::NextRunAfter(std::int64_t ms) const {
    if (schedule != ScheduleKind::Cron) return std::nullopt;
    std::string error;
    std::optional<CronSchedule> parsed = CronSchedule::Parse(cron, error);
    return parsed ? parsed->NextAfter(ms) : std::nullopt;
}

// One line for the logs and audit. The passwords are not included.
std::string JobSpec::Describe() const {
    std::string text = operation;
    if (!command.empty()) text += " " + command;
    if (!file.empty()) text += " file=" + file;
    if (!version.empty()) text += " version=" + version;
    if (target == TargetKind::Group) text += " group=" + group;
    if (target == TargetKind::All) text += " all";
    if (target == TargetKind::Macs) text += " macs=" + std::to_string(macs.size());
    if (schedule == ScheduleKind::At) text += " at=" + FormatTime(at_ms);
    if (schedule == ScheduleKind::Cron) text += " cron=" + cron;
    if (window) text += " window=" + window->Text();
    text += " waves=" + WavesText(waves);
    if (stop_after) text += " stop-after=" + std::to_string(*stop_after);
    if (stop_percent) text += " stop-percent=" + std::to_string(*stop_percent);
    return text;
}

std::optional<JobSpec> ParseJobSpec(const cJSON *request, std::int64_t now_ms, std::string &error) {
    static const std::set<std::string> kKnown = {"operation", "command",   "file",       "version",
                                                 "current",   "new",       "macs",       "group",
                                                 "all",       "at",        "cron",       "window",
                                                 "waves",     "stop_after", "stop_percent", "verify_timeout_s"};
    if (!cJSON_IsObject(request)) {
        error = "the request body must be a JSON object";
        return std::nullopt;
    }
    Reader in(request);
    const cJSON *member = nullptr;
    // Every member name is checked before any part is read, so an unknown member is the reported
    // error even when later parts are also wrong.
    cJSON_ArrayForEach(member, request) {
        if (member->string == nullptr || kKnown.count(member->string) == 0) {
            in.Fail("unknown member \"" + std::string(member->string ? member->string : "") + "\"");
        }
    }
    JobSpec spec;
    // The readers run even after a failure, but only the first recorded message is returned.
    ReadOperation(in, spec);
    ReadTarget(in, spec);
    ReadSchedule(in, spec, now_ms);
    ReadStages(in, spec);
    if (in.Failed()) {
        error = in.Error();
        return std::nullopt;
    }
    return spec;
}

cJSON *JobSpecJson(const JobSpec &spec) {
    cJSON *json = cJSON_CreateObject();
    cJSON_AddStringToObject(json, "operation", spec.operation.c_str());
    if (!spec.command.empty()) cJSON_AddStringToObject(json, "command", spec.command.c_str());
    if (!spec.file.empty()) cJSON_AddStringToObject(json, "file", spec.file.c_str());
    if (!spec.version.empty()) cJSON_AddStringToObject(json, "version", spec.version.c_str());
    // Both passwords are written when a new password is set, which only password jobs carry.
    if (!spec.new_password.empty()) {
        cJSON_AddStringToObject(json, "current", spec.current_password.c_str());
        cJSON_AddStringToObject(json, "new", spec.new_password.c_str());
    }
    if (spec.target == TargetKind::Macs) {
        cJSON *macs = cJSON_AddArrayToObject(json, "macs");
        for (const std::string &mac : spec.macs) cJSON_AddItemToArray(macs, cJSON_CreateString(mac.c_str()));
    } else if (spec.target == TargetKind::Group) {
        cJSON_AddStringToObject(json, "group", spec.group.c_str());
    } else {
        cJSON_AddTrueToObject(json, "all");
    }
    if (spec.schedule == ScheduleKind::At) cJSON_AddStringToObject(json, "at", FormatTime(spec.at_ms).c_str());
    if (spec.schedule == ScheduleKind::Cron) cJSON_AddStringToObject(json, "cron", spec.cron.c_str());
    if (spec.window) cJSON_AddStringToObject(json, "window", spec.window->Text().c_str());
    cJSON_AddStringToObject(json, "waves", WavesText(spec.waves).c_str());
    if (spec.stop_after) cJSON_AddNumberToObject(json, "stop_after", *spec.stop_after);
    if (spec.stop_percent) cJSON_AddNumberToObject(json, "stop_percent", *spec.stop_percent);
    // The timeout is written back in whole seconds, rounded down.
    cJSON_AddNumberToObject(json, "verify_timeout_s", static_cast<double>(spec.verify_timeout_ms / 1000));
    return json;
}

} // namespace talvod
