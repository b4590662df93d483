// Jobs of the running talvod: operations it runs at their time, in waves,
// inside a maintenance window, verifying each device. These commands ask the
// service (--service URL, TALVOCTL_SERVICE, or the one that owns the current
// folder) with the operator's credentials; they do not start the library.
#include <cjson/cJSON.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/command.h"
#include "common/failure.h"
#include "common/service_client.h"
#include "common/service_json.h"

namespace talvoctl {
namespace {

// Shared by the usage failure for a missing operation and by the command table.
constexpr const char kCreateSynopsis[] =
    "OPERATION [MAC...] [--group NAME | --all] [--at TIME | --cron \"M H DOM MON DOW\"] [--window HH:MM-HH:MM] "
    "[--waves 1,10%,100%] [--stop-after N] [--stop-percent P] [--verify-timeout SECONDS] [--file PATH] "
    "[--expect-version V] [--command WORD] [--current P --new P]";

// Adds the option as a JSON string only when it was given; the option name and the JSON member may
// differ.
void AddText(cJSON *body, const Context &context, const char *option, const char *member) {
    if (std::optional<std::string> value = context.args.Value(option)) cJSON_AddStringToObject(body, member, value->c_str());
}

// Adds a whole-number option as a JSON number, or throws a usage failure: "10" passes, "1.5" fails
// because floor gives 1, "10x" fails because end stops at 'x', and "" fails.
void AddWhole(cJSON *body, const Context &context, const char *option, const char *member) {
    std::optional<std::string> value = context.args.Value(option);
    if (!value) return;
    char *end = nullptr;
    double number = std::strtod(value->c_str(), &end);
    if (value->empty() || *end != '\0' || number != std::floor(number)) {
        throw UsageFailure(std::string("--") + option + " takes a whole number");
    }
    cJSON_AddNumberToObject(body, member, number);
}

// The request body: what the service checks and stores.
JsonPtr CreateBody(const Context &context) {
    // The first word is the operation; any further words are target MACs.
    const std::vector<std::string> &words = context.args.Words();
    if (words.empty()) throw UsageFailure(std::string("talvoctl jobs create ") + kCreateSynopsis);
    JsonPtr body(cJSON_CreateObject(), cJSON_Delete);
    cJSON_AddStringToObject(body.get(), "operation", words[0].c_str());
    // Each bool adds 0 or 1, so exactly one kind of target is allowed: "reboot AA:BB --all" counts
    // 2 and is refused, "reboot" alone counts 0.
    int targets = (words.size() > 1) + context.args.Has("group") + context.args.Has("all");
    if (targets != 1) throw UsageFailure("give the target: MACs, --group NAME or --all");
    if (words.size() > 1) {
        cJSON *macs = cJSON_AddArrayToObject(body.get(), "macs");
        for (std::size_t i = 1; i < words.size(); ++i) cJSON_AddItemToArray(macs, cJSON_CreateString(words[i].c_str()));
    }
    AddText(body.get(), context, "group", "group");
    if (context.args.Has("all")) cJSON_AddTrueToObject(body.get(), "all");
    // These options keep their own names as JSON members; --expect-version becomes "version".
    for (const char *option : {"at", "cron", "window", "waves", "command", "current", "new"}) {
        AddText(body.get(), context, option, option);
    }
    AddText(body.get(), context, "expect-version", "version");
    if (std::optional<std::string> file = context.args.Value("file")) {
        // The service reads the file: name it whole.
        std::error_code error;
        std::string whole = *file;
        // A relative path is prefixed with this process's current folder; if that folder cannot be
        // read, the path goes as given.
        if (!whole.empty() && whole[0] != '/') {
            std::filesystem::path here = std::filesystem::current_path(error);
            if (!error) whole = here.generic_string() + "/" + whole;
        }
        cJSON_AddStringToObject(body.get(), "file", whole.c_str());
    }
    // Whole numbers are checked last, so target and text errors are reported first.
    AddWhole(body.get(), context, "stop-after", "stop_after");
    AddWhole(body.get(), context, "stop-percent", "stop_percent");
    AddWhole(body.get(), context, "verify-timeout", "verify_timeout_s");
    return body;
}

// Joins the nonzero numeric members of the job's "summary" object as "count name":
// {"ok":3,"failed":0,"pending":2} gives "3 ok, 2 pending"; a missing summary gives "no devices".
std::string Summary(const cJSON *job) {
    std::string text;
    const cJSON *count = nullptr;
    cJSON_ArrayForEach(count, cJSON_GetObjectItemCaseSensitive(job, "summary")) {
        if (!cJSON_IsNumber(count) || count->valuedouble == 0) continue;
        text += (text.empty() ? "" : ", ") + std::to_string(static_cast<long long>(count->valuedouble)) + " " +
                count->string;
    }
    return text.empty() ? "no devices" : text;
}

// The service's state word, with " (paused)" appended when the paused member is true.
std::string State(const cJSON *job) {
    return cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(job, "paused")) ? Member(job, "state") + " (paused)"
                                                                          : Member(job, "state");
}

// Takes exactly one argument, the job ID, escaped for use as a URL path segment.
std::string JobPath(const Context &context, const char *synopsis) {
    std::vector<std::string> words = context.args.Exactly(0, 1, synopsis);
    return "/api/v1/jobs/" + UrlEscape(words[0]);
}

// The job as the service answered, or its one-line state.
void ShowJob(const Context &context, JsonPtr job, const std::string &done) {
    // In JSON mode ownership of the parsed answer passes to the output.
    if (context.out.Json()) return context.out.ShowJson(job.release());
    context.out.Note("job " + std::to_string(static_cast<long long>(Number(job.get(), "id"))) + " " + done + ": " +
                     State(job.get()) + ", " + Member(job.get(), "description"));
}

void RunCreate(Context &context) {
    JsonPtr body = CreateBody(context);
    // The body is serialized compactly, copied, and its buffer freed with cJSON_free because cJSON
    // allocated it.
    char *text = cJSON_PrintUnformatted(body.get());
    std::string json = text;
    cJSON_free(text);
    ShowJob(context, ParseAnswer(context.service->Post("/api/v1/jobs", json)), "created");
}

void RunList(Context &context) {
    context.args.Exactly(0, 0, "jobs list");
    // The answer is taken as an array of jobs; each element becomes one table row.
    JsonPtr jobs = ParseAnswer(context.service->Get("/api/v1/jobs", {}));
    if (context.out.Json()) return context.out.ShowJson(jobs.release());
    Table table({{"id", "ID"}, {"operation", "OPERATION"}, {"state", "STATE"}, {"operator", "OPERATOR"},
                 {"next", "NEXT RUN"}, {"run", "RUN"}, {"summary", "LAST RUN"}, {"description", "DESCRIPTION"}});
    const cJSON *job = nullptr;
    cJSON_ArrayForEach(job, jobs.get()) {
        // next_run goes through ShortTime; the summary column is the nonzero counts of the last
        // run.
        table.Add({static_cast<long long>(Number(job, "id")), Member(job, "operation"), State(job),
                   Member(job, "operator"), ShortTime(Member(job, "next_run")),
                   static_cast<long long>(Number(job, "run")), Summary(job), Member(job, "description")});
    }
    context.out.Show(table);
    if (table.Empty()) context.out.Note("no jobs");
}

void RunShow(Context &context) {
    JsonPtr job = ParseAnswer(context.service->Get(JobPath(context, "jobs show ID"), {}));
    if (context.out.Json()) return context.out.ShowJson(job.release());
    Table table({{"mac", "DEVICE"}, {"stage", "STAGE"}, {"outcome", "OUTCOME"}, {"error", "ERROR"},
                 {"finished", "FINISHED"}});
    const cJSON *device = nullptr;
    // One row per element of the job's "devices" array, with its stage, outcome, error and finish
    // time.
    cJSON_ArrayForEach(device, cJSON_GetObjectItemCaseSensitive(job.get(), "devices")) {
        table.Add({Member(device, "mac"), static_cast<long long>(Number(device, "stage")), Member(device, "outcome"),
                   Member(device, "error"), ShortTime(Member(device, "finished"))});
    }
    context.out.Show(table);
    // The reason and the next run are added to the notes only when the service gives them
    // non-empty.
    std::string reason = Member(job.get(), "reason");
    context.out.Note("job " + std::to_string(static_cast<long long>(Number(job.get(), "id"))) + " (" +
                     Member(job.get(), "description") + ") by " + Member(job.get(), "operator") + ": " +
                     State(job.get()) + (reason.empty() ? "" : ", " + reason));
    context.out.Note("run " + std::to_string(static_cast<long long>(Number(job.get(), "run"))) + ": " +
                     Summary(job.get()) +
                     (Member(job.get(), "next_run").empty() ? "" : "; next run " + ShortTime(Member(job.get(), "next_run"))));
}

// Posts with an empty body to /api/v1/jobs/ID/WORD and reports the past tense: "pause" ends in 'e'
// and gives "paused", "cancel" gives "canceled".
void Change(Context &context, const char *word) {
    std::string synopsis = std::string("jobs ") + word + " ID";
    ShowJob(context, ParseAnswer(context.service->Post(JobPath(context, synopsis.c_str()) + "/" + word, "")),
            std::string(word) + (word[std::string(word).size() - 1] == 'e' ? "d" : "ed"));
}

void RunPause(Context &context) { Change(context, "pause"); }
void RunResume(Context &context) { Change(context, "resume"); }
void RunCancel(Context &context) { Change(context, "cancel"); }

// The help text of jobs create's options; values travel as text and the service interprets them.
const std::vector<OptionDef> kCreateOptions = {
    {"group", 'g', "NAME", "the devices of this group (resolved when the job runs)"},
    {"all", 0, "", "the whole fleet (resolved when the job runs)"},
    {"at", 0, "TIME", "run once at this time (2024-05-01T02:00; now when neither --at nor --cron)"},
    {"cron", 0, "EXPR", "run at the times of this five-field cron expression, in the service's time zone"},
    {"window", 0, "HH:MM-HH:MM", "start devices only inside this daily window"},
    {"waves", 0, "LIST", "stages: counts or cumulative percentages (1,10%,100%)"},
    {"stop-after", 0, "N", "stop when more than N devices failed"},
    {"stop-percent", 0, "P", "stop when more than P % of a stage failed"},
    {"verify-timeout", 0, "SECONDS", "how long a device has to come back verified (300)"},
    {"file", 0, "PATH", "the file to send (upgrade, kernel, filesystem, startup-image, standby-image)"},
    {"expect-version", 0, "V", "the firmware version an install must report"},
    {"command", 0, "WORD", "control: sleep, wakeup, reboot, shutdown, reset, wifi-on or wifi-off"},
    {"current", 0, "PASSWORD", "password: the receivers' password now"},
    {"new", 0, "PASSWORD", "password: the new one"},
};

} // namespace

// Every job command uses Backend::Service, so it runs against talvod; list and show need no
// administrator right.
std::vector<Command> JobCommands() {
    return {
        {"jobs create", kCreateSynopsis,
         "a job for talvod: reboot, reset, wifi-on, wifi-off, control, startup-image, standby-image, kernel, "
         "filesystem, upgrade or password",
         kCreateOptions, Right::Administrator, RunCreate, Backend::Service},
        {"jobs list", "", "talvod's jobs with their state and last run", {}, Right::Anyone, RunList, Backend::Service},
        {"jobs show", "ID", "one job: each device's outcome and a summary", {}, Right::Anyone, RunShow,
         Backend::Service},
        {"jobs pause", "ID", "start no further device of a job until it is resumed", {}, Right::Administrator,
         RunPause, Backend::Service},
        {"jobs resume", "ID", "let a paused job go on", {}, Right::Administrator, RunResume, Backend::Service},
        {"jobs cancel", "ID", "cancel a job: no further device, no further run", {}, Right::Administrator, RunCancel,
         Backend::Service},
    };
}

} // namespace talvoctl
