// Jobs: creating one (checked whole before anything is stored), the list,
// one job with its devices' outcomes, and pausing, resuming and cancelling.
#include <korvel.h>

#include <cjson/cJSON.h>

#include <set>

#include "api_handlers.h"
#include "api_json.h"
#include "audit.h"
#include "clock.h"
#include "cp936.h"
#include "fleet_watcher.h"
#include "jobs/device_work.h"
#include "jobs/job_runner.h"
#include "log.h"
#include "sqlite_db.h"

namespace talvod {
namespace {

// The devices the target names now, or a message why it names none.
std::string CheckTarget(ApiServices &services, const JobSpec &spec, std::vector<const LiveDevice *> &devices) {
    // A MAC list names its devices one by one: the first MAC the watcher does not find fails the
    // whole check, and this branch returns before the empty-target check below.
    if (spec.target == TargetKind::Macs) {
        for (const std::string &mac : spec.macs) {
            const LiveDevice *device = services.watcher.Find(mac);
            if (device == nullptr) return "no managed device has the MAC address " + mac;
            devices.push_back(device);
        }
        return "";
    }
    if (spec.target == TargetKind::Group) {
        // The group is looked up in the library's own list under its code page 936 name; a name
        // that cannot be written in that code page counts as no group.
        std::optional<std::string> name = ToCp936(spec.group);
        if (!name || !GroupListed(*name)) return "there is no group named " + spec.group;
    }
    // All takes every live device; Group keeps those whose group field, read as UTF-8, equals the
    // requested name, so a listed group with no device now reaches the message below.
    for (const LiveDevice &device : services.watcher.Devices()) {
        if (spec.target == TargetKind::All || FieldUtf8(device.info.Device_Group) == spec.group) {
            devices.push_back(&device);
        }
    }
    if (devices.empty()) {
        return spec.target == TargetKind::All ? "the fleet has no managed device"
                                              : "the group " + spec.group + " holds no device";
    }
    return "";
}

// The file against every model of the target as it is now.
std::string CheckFile(const JobSpec &spec, const std::vector<const LiveDevice *> &devices) {
    // Operations whose rule needs no file pass at once; a missing file fails before any model is
    // looked at.
    if (!spec.Rule().file) return "";
    if (std::string missing = FileMissing(spec.file); !missing.empty()) return missing;
    // The distinct models of the target: three devices of one model and two of another give a set
    // of two.
    std::set<std::string> models;
    for (const LiveDevice *device : devices) models.insert(FieldUtf8(device->info.Device_Type));
    // Only the startup and standby images may go to mixed models; any other file fails here when
    // the set holds more than one, before its content is checked.
    if (spec.operation != "startup-image" && spec.operation != "standby-image" && models.size() > 1) {
        return "the target holds devices of " + std::to_string(models.size()) +
               " models; a system file fits one model (choose a group or MACs of one model)";
    }
    for (const std::string &model : models) {
        std::string problem = FileProblem(spec, model);
        if (!problem.empty()) return problem;
    }
    // With no device at all the file is still checked once, against an empty model name.
    return models.empty() ? FileProblem(spec, "") : "";
}

// An absent time becomes JSON null rather than a missing member, so every job carries the same
// keys.
cJSON *OptionalTime(const std::optional<std::int64_t> &ms) { return ms ? TimeJson(*ms) : cJSON_CreateNull(); }

cJSON *JobJson(const JobRecord &job, bool with_devices) {
    cJSON *json = cJSON_CreateObject();
    cJSON_AddNumberToObject(json, "id", static_cast<double>(job.id));
    cJSON_AddStringToObject(json, "operation", job.spec.operation.c_str());
    cJSON_AddStringToObject(json, "operator", job.op.c_str());
    cJSON_AddStringToObject(json, "state", job.state.c_str());
    cJSON_AddBoolToObject(json, "paused", job.paused);
    cJSON_AddStringToObject(json, "reason", job.reason.c_str());
    cJSON_AddItemToObject(json, "created", TimeJson(job.created));
    cJSON_AddItemToObject(json, "next_run", OptionalTime(job.next_run));
    cJSON_AddNumberToObject(json, "run", job.run);
    cJSON_AddItemToObject(json, "run_started", OptionalTime(job.run_started));
    cJSON_AddItemToObject(json, "finished", OptionalTime(job.finished));
    // Stages count from zero inside and are shown from one: stage 0 is sent as 1, and the same
    // holds for each device's stage below.
    cJSON_AddNumberToObject(json, "stage", job.stage + 1);
    cJSON *spec = JobSpecJson(job.spec);
    cJSON_DeleteItemFromObjectCaseSensitive(spec, "current"); // passwords stay in the service
    cJSON_DeleteItemFromObjectCaseSensitive(spec, "new");
    cJSON_AddItemToObject(json, "spec", spec);
    cJSON_AddStringToObject(json, "description", job.spec.Describe().c_str());
    cJSON *summary = cJSON_AddObjectToObject(json, "summary");
    for (const auto &[outcome, count] : OutcomeCounts(job)) cJSON_AddNumberToObject(summary, outcome.c_str(), count);
    // The list and the answers to pause, resume and cancel stop here; only a single job's view
    // carries its devices.
    if (!with_devices) return json;
    cJSON *devices = cJSON_AddArrayToObject(json, "devices");
    for (const JobDevice &device : job.devices) {
        cJSON *row = cJSON_CreateObject();
        cJSON_AddStringToObject(row, "mac", device.mac.c_str());
        cJSON_AddNumberToObject(row, "stage", device.stage + 1);
        cJSON_AddStringToObject(row, "outcome", device.outcome.c_str());
        cJSON_AddStringToObject(row, "error", device.error.c_str());
        cJSON_AddItemToObject(row, "started", OptionalTime(device.started));
        cJSON_AddItemToObject(row, "finished", OptionalTime(device.finished));
        cJSON_AddItemToArray(devices, row);
    }
    return json;
}

std::optional<std::int64_t> JobId(ApiCall &call) {
    const std::string &text = call.params.at(0);
    // At most 18 digits keeps std::stoll inside the 64-bit range, as 999999999999999999 is below
    // 9223372036854775807; leading zeros pass, so 007 is job 7, and the echoed text is cut to 40
    // characters.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
        call.respond(ErrorResponse(400, "\"" + text.substr(0, 40) + "\" is no job number"));
        return std::nullopt;
    }
    return std::stoll(text);
}

using ChangeFunction = JobRunner::Change (*)(JobRunner &, std::int64_t, const Operator &, std::string &);

void ChangeJob(ApiServices &services, ApiCall &call, const char *action, ChangeFunction change) {
    std::optional<std::int64_t> id = JobId(call);
    // JobId and NoQuery answer the call themselves on failure, so this only returns.
    if (!id || !NoQuery(call)) return;
    std::string message;
    // NotFound answers 404 and NotNow sends back the runner's message with 409; neither reaches
    // the audit trail.
    switch (change(services.jobs, *id, call.op, message)) {
    case JobRunner::Change::NotFound: return call.respond(ErrorResponse(404, "there is no job " + std::to_string(*id)));
    case JobRunner::Change::NotNow: return call.respond(ErrorResponse(409, message));
    case JobRunner::Change::Done: break;
    }
    // Only a change the runner carried out is audited and answered with 200 and the job's new
    // state, without its devices.
    services.audit.Record(call.op, action, {}, "job " + std::to_string(*id), "ok");
    call.respond(JsonResponse(200, JobJson(*services.jobs.Find(*id), false)));
}

} // namespace

void GetJobs(ApiServices &services, ApiCall &call) {
    if (!NoQuery(call)) return;
    cJSON *list = cJSON_CreateArray();
    for (const auto &[id, job] : services.jobs.Jobs()) cJSON_AddItemToArray(list, JobJson(job, false));
    call.respond(JsonResponse(200, list));
}

void GetJob(ApiServices &services, ApiCall &call) {
    std::optional<std::int64_t> id = JobId(call);
    if (!id || !NoQuery(call)) return;
    const JobRecord *job = services.jobs.Find(*id);
    if (job == nullptr) return call.respond(ErrorResponse(404, "there is no job " + std::to_string(*id)));
    call.respond(JsonResponse(200, JobJson(*job, true)));
}

void PostJob(ApiServices &services, ApiCall &call) {
    if (!NoQuery(call)) return;
    cJSON *body = BodyObject(call);
    if (body == nullptr) return;
    std::string error;
    // The parser gets the clock's current time; the body is freed right after, as only the parsed
    // spec is used from here.
    std::optional<JobSpec> spec = ParseJobSpec(body, services.clock.NowMs(), error);
    cJSON_Delete(body);
    if (!spec) return call.respond(ErrorResponse(400, error));
    std::vector<const LiveDevice *> devices;
    // Checks run in order and stop at the first failure: the target, then the file against the
    // devices that target found, then the schedule; nothing is stored until all pass.
    error = CheckTarget(services, *spec, devices);
    if (error.empty()) error = CheckFile(*spec, devices);
    if (!error.empty()) return call.respond(ErrorResponse(400, error));
    // A spec whose FirstRun from now yields nothing is refused, quoting its cron text.
    if (!spec->FirstRun(services.clock.NowMs())) {
        return call.respond(ErrorResponse(400, "the cron expression \"" + spec->cron + "\" never matches"));
    }
    try {
        const JobRecord &job = services.jobs.Create(call.op, *spec);
        // The audit lists devices only for a MAC target; a group or All target records an empty
        // device list.
        services.audit.Record(call.op, "job.create", spec->target == TargetKind::Macs ? spec->macs : std::vector<std::string>{},
                              "job " + std::to_string(job.id) + ": " + spec->Describe(), "ok");
        // The id is kept so the job is read again after Tick, and the 201 answer shows its state
        // once Tick has run.
        std::int64_t id = job.id;
        services.jobs.Tick(); // a job for now begins at once
        call.respond(JsonResponse(201, JobJson(*services.jobs.Find(id), true)));
    } catch (const DbError &failure) {
        Log(std::string("could not store a job: ") + failure.what());
        call.respond(ErrorResponse(500, std::string("the job could not be stored: ") + failure.what()));
    }
}

// Pause, resume and cancel share ChangeJob and differ only in the audit action and the runner
// method called; only Cancel uses the operator.
void PauseJob(ApiServices &services, ApiCall &call) {
    ChangeJob(services, call, "job.pause", [](JobRunner &jobs, std::int64_t id, const Operator &, std::string &message) {
        return jobs.Pause(id, message);
    });
}

void ResumeJob(ApiServices &services, ApiCall &call) {
    ChangeJob(services, call, "job.resume", [](JobRunner &jobs, std::int64_t id, const Operator &, std::string &message) {
        return jobs.Resume(id, message);
    });
}

void CancelJob(ApiServices &services, ApiCall &call) {
    ChangeJob(services, call, "job.cancel", [](JobRunner &jobs, std::int64_t id, const Operator &op, std::string &message) {
        return jobs.Cancel(id, op, message);
    });
}

} // namespace talvod
