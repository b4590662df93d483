/*
 * Builds the JSON views the API sends and the HTTP responses around them, and holds the request
 * helpers the handlers use. JsonResponse takes ownership of the cJSON tree it is given and deletes
 * it, so callers build a tree and hand it over. Each input helper answers the call itself with 400
 * when the input is bad and returns null, nothing or false, so the handler only has to return.
 * Offload moves a handler's work to the worker pool; the continuation it returns records the audit
 * event, triggers a rescan and sends the reply.
 */
#include "api_json.h"

#include <korvel.h>

#include <cjson/cJSON.h>

#include <cmath>

#include "api_handlers.h"
#include "audit.h"
#include "cp936.h"
#include "library_errors.h"
#include "log.h"
#include "query/api_query.h"
#include "query/query_string.h"
#include "query/time_text.h"
#include "workers.h"

namespace talvod {
namespace {

// An empty text is sent as JSON null, so an event's absent fields read as null rather than as an
// empty string.
cJSON *TextOrNull(const std::string &text) { return text.empty() ? cJSON_CreateNull() : cJSON_CreateString(text.c_str()); }

// Milliseconds to seconds with the fraction kept: 1500 ms gives 1.5.
double Seconds(std::int64_t ms) { return std::round(static_cast<double>(ms)) / 1000.0; }

std::string StateText(int state) {
    // The library fills this zeroed 32-byte buffer; FieldUtf8 turns the field into the text the
    // API sends.
    char text[32] = {};
    ZR_QM_GetStateStrByEn(state, text);
    return FieldUtf8(text);
}

} // namespace

cJSON *TimeJson(std::int64_t ms) { return cJSON_CreateString(FormatTime(ms).c_str()); }

cJSON *DeviceJson(const LiveDevice &device, std::int64_t now) {
    const DeviceInfo &info = device.info;
    cJSON *json = cJSON_CreateObject();
    cJSON_AddStringToObject(json, "mac", device.mac.c_str());
    cJSON_AddStringToObject(json, "alias", FieldUtf8(info.Device_Alias).c_str());
    cJSON_AddStringToObject(json, "group", FieldUtf8(info.Device_Group).c_str());
    cJSON_AddStringToObject(json, "model", FieldUtf8(info.Device_Type).c_str());
    cJSON_AddStringToObject(json, "address", FieldUtf8(info.Wired_IpAddr).c_str());
    cJSON_AddStringToObject(json, "version", FieldUtf8(info.Device_Ver).c_str());
    cJSON_AddStringToObject(json, "ssid", FieldUtf8(info.Wifi_SSID).c_str());
    cJSON_AddNumberToObject(json, "state", device.state);
    cJSON_AddStringToObject(json, "state_name", StateName(device.state));
    cJSON_AddStringToObject(json, "state_text", StateText(device.state).c_str());
    cJSON_AddBoolToObject(json, "online", IsOnlineState(device.state));
    cJSON_AddItemToObject(json, "reachable",
                          device.reachable ? cJSON_CreateBool(*device.reachable) : cJSON_CreateNull());
    cJSON_AddNumberToObject(json, "run_time_seconds", info.RunTime);
    // Online or offline for how long: from the history when the service knows
    // since when, else what the library counted since it started.
    double state_seconds = device.state_since ? Seconds(std::max<std::int64_t>(now - *device.state_since, 0))
                                              : static_cast<double>(info.StateDuration);
    // A since-time ahead of now is clamped to 0 seconds; 90500 ms in the state shows as 90 after
    // the floor.
    cJSON_AddNumberToObject(json, "state_seconds", std::floor(state_seconds));
    // state_since is null when only the library's own count is known.
    cJSON_AddItemToObject(json, "state_since", device.state_since ? TimeJson(*device.state_since) : cJSON_CreateNull());
    cJSON_AddNumberToObject(json, "reboots", static_cast<double>(device.reboots));
    cJSON_AddItemToObject(json, "first_seen", TimeJson(device.first_seen));
    return json;
}

cJSON *EventJson(const Event &event) {
    cJSON *json = cJSON_CreateObject();
    cJSON_AddNumberToObject(json, "id", static_cast<double>(event.id));
    cJSON_AddItemToObject(json, "time", TimeJson(event.time));
    cJSON_AddNumberToObject(json, "time_ms", static_cast<double>(event.time));
    cJSON_AddItemToObject(json, "mac", TextOrNull(event.mac));
    cJSON_AddStringToObject(json, "kind", event.kind.c_str());
    cJSON_AddItemToObject(json, "old", TextOrNull(event.old_value));
    cJSON_AddItemToObject(json, "new", TextOrNull(event.new_value));
    cJSON_AddItemToObject(json, "operator", TextOrNull(event.op));
    cJSON_AddItemToObject(json, "action", TextOrNull(event.action));
    cJSON *devices = cJSON_AddArrayToObject(json, "devices");
    for (const std::string &mac : event.devices) cJSON_AddItemToArray(devices, cJSON_CreateString(mac.c_str()));
    cJSON_AddItemToObject(json, "detail", TextOrNull(event.detail));
    cJSON_AddItemToObject(json, "result", TextOrNull(event.result));
    return json;
}

void AddAvailability(cJSON *object, const Availability &availability) {
    cJSON_AddNumberToObject(object, "reachable_seconds", Seconds(availability.reachable_ms));
    cJSON_AddNumberToObject(object, "unreachable_seconds", Seconds(availability.unreachable_ms));
    cJSON_AddNumberToObject(object, "outages", availability.outages);
    cJSON_AddNumberToObject(object, "longest_outage_seconds", Seconds(availability.longest_outage_ms));
    cJSON_AddNumberToObject(object, "reboots", availability.reboots);
    std::optional<double> percent = availability.Percent();
    // Rounded to three decimals, so 99.98765 becomes 99.988; no watched time shows null.
    cJSON_AddItemToObject(object, "availability_percent",
                          percent ? cJSON_CreateNumber(std::round(*percent * 1000) / 1000) : cJSON_CreateNull());
}

HttpResponse JsonResponse(int status, cJSON *document) {
    HttpResponse response;
    response.status = status;
    // The document is deleted whether or not printing succeeds, so the caller must not touch it
    // after this call.
    char *text = cJSON_PrintUnformatted(document);
    cJSON_Delete(document);
    if (text == nullptr) return ErrorResponse(500, "out of memory");
    response.body = text;
    // Every body ends with a newline.
    response.body += '\n';
    cJSON_free(text);
    return response;
}

HttpResponse ErrorResponse(int status, const std::string &message) {
    cJSON *document = cJSON_CreateObject();
    cJSON_AddStringToObject(document, "error", message.c_str());
    return JsonResponse(status, document);
}

HttpResponse LibraryErrorResponse(int status, int code, const std::string &message) {
    cJSON *document = cJSON_CreateObject();
    cJSON_AddStringToObject(document, "error", message.c_str());
    cJSON_AddStringToObject(document, "code", ErrorName(code).c_str());
    return JsonResponse(status, document);
}

// call.respond is moved into the task, so the handler must not answer the call after Offload; the
// services are captured by pointer and must outlive the task.
void Offload(ApiServices &services, ApiCall &call, std::function<ApiOutcome()> job) {
    ApiServices *shared = &services;
    Operator op = call.op;
    Respond respond = std::move(call.respond);
    services.workers.Submit([shared, op, respond, job = std::move(job)]() -> Workers::Continuation {
        auto outcome = std::make_shared<ApiOutcome>();
        // Any std::exception the job throws is logged and becomes a 500 answer with its message.
        try {
            *outcome = job();
        } catch (const std::exception &error) {
            Log("a request failed: " + std::string(error.what()));
            outcome->response = ErrorResponse(500, std::string("the service failed: ") + error.what());
        }
        // The outcome is shared so the continuation can move its response out; audit and rescan
        // happen here, before the reply is sent.
        return [shared, op, respond, outcome] {
            if (outcome->audited) {
                shared->audit.Record(op, outcome->action, outcome->devices, outcome->detail, outcome->result);
            }
            if (outcome->rescan) shared->rescan();
            respond(std::move(outcome->response));
        };
    });
}

cJSON *BodyObject(ApiCall &call) {
    cJSON *body = cJSON_ParseWithLength(call.request.body.data(), call.request.body.size());
    // Invalid JSON and JSON that is not an object, such as an array or a number, both answer 400;
    // the caller owns a returned object and must delete it.
    if (body == nullptr || !cJSON_IsObject(body)) {
        cJSON_Delete(body);
        call.respond(ErrorResponse(400, "the request body must be a JSON object"));
        return nullptr;
    }
    return body;
}

bool TextMember(ApiCall &call, const cJSON *object, const char *name, std::optional<std::string> &out) {
    const cJSON *item = cJSON_GetObjectItemCaseSensitive(object, name);
    // An absent member leaves out unchanged and counts as success; null or a number is not a
    // string and answers 400.
    if (item == nullptr) return true;
    if (!cJSON_IsString(item)) {
        call.respond(ErrorResponse(400, std::string("\"") + name + "\" must be a text"));
        return false;
    }
    out = item->valuestring;
    return true;
}

std::optional<std::string> LibraryText(ApiCall &call, const std::string &utf8, const std::string &what,
                                       std::size_t max_bytes) {
    // The limit is in code page 936 bytes, the form the library takes: with a limit of 31, sixteen
    // Chinese characters (32 bytes) are refused.
    std::optional<std::string> text = ToCp936(utf8);
    if (!text) {
        call.respond(ErrorResponse(400, what + " is no UTF-8 text, or holds a character code page 936 cannot write"));
    } else if (text->size() > max_bytes) {
        call.respond(ErrorResponse(400, what + " is too long: at most " + std::to_string(max_bytes) +
                                            " bytes in code page 936 (a Chinese character takes two)"));
        text.reset();
    }
    return text;
}

std::optional<std::string> MacParam(ApiCall &call, std::size_t index) {
    // A parameter that CanonicalMac rejects is echoed, cut to 40 characters, in the 400 answer.
    std::optional<std::string> mac = CanonicalMac(call.params.at(index));
    if (!mac) {
        call.respond(ErrorResponse(400, "\"" + call.params[index].substr(0, 40) +
                                            "\" is no MAC address (six hex pairs, 02:54:56:00:00:01)"));
    }
    return mac;
}

bool NoQuery(ApiCall &call) {
    // Handlers that take no query call this; it answers 400 with the parser's message when parsing
    // reports an error.
    QueryParams params = ParseQueryString(call.request.query, {});
    if (params.error.empty()) return true;
    call.respond(ErrorResponse(400, params.error));
    return false;
}

} // namespace talvod
