// The history: events of the fleet and of one device, and availability (JSON
// or CSV). Read on a worker with a connection of its own.
#include <korvel.h>

#include <cjson/cJSON.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "api_handlers.h"
#include "api_json.h"
#include "availability.h"
#include "clock.h"
#include "cp936.h"
#include "csv.h"
#include "fleet_watcher.h"
#include "history_file.h"
#include "history_reader.h"
#include "query/api_query.h"
#include "query/time_text.h"
#include "sqlite_db.h"

namespace talvod {
namespace {

// The DbError's text is passed on in the 503 message.
HttpResponse HistoryUnreadable(const DbError &error) {
    return ErrorResponse(503, std::string("the history cannot be read now: ") + error.what());
}

HttpResponse EventList(const std::vector<Event> &events) {
    cJSON *list = cJSON_CreateArray();
    for (const Event &event : events) cJSON_AddItemToArray(list, EventJson(event));
    return JsonResponse(200, list);
}

// Names shown beside the figures: a managed device's alias and group.
struct Labels {
    std::string alias;
    std::string group;
};

// Built on the loop from the live fleet and copied whole into the worker job, so the worker never
// reads the watcher.
struct AvailabilityRequest {
    AvailabilityQuery query;
    std::vector<std::string> macs; // empty: every device the history knows
    std::map<std::string, Labels> labels;
    std::string scope;             // fleet, group or device
};

// Fixed(90.5, 3) gives "90.500"; values are rounded by printf to the given decimals.
std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Milliseconds are printed as seconds with three decimals, so 90500 ms becomes 90.500; a device
// without a percentage gets an empty last cell, and a MAC without labels gets empty alias and
// group cells.
HttpResponse AvailabilityCsv(const std::vector<std::pair<std::string, Availability>> &rows,
                             const std::map<std::string, Labels> &labels) {
    HttpResponse response;
    response.content_type = "text/csv; charset=utf-8";
    response.body = CsvRecord({"mac", "alias", "group", "reachable_seconds", "unreachable_seconds", "outages",
                               "longest_outage_seconds", "reboots", "availability_percent"});
    for (const auto &[mac, figures] : rows) {
        auto label = labels.find(mac);
        std::optional<double> percent = figures.Percent();
        response.body += CsvRecord({mac, label != labels.end() ? label->second.alias : "",
                                    label != labels.end() ? label->second.group : "",
                                    Fixed(figures.reachable_ms / 1000.0, 3), Fixed(figures.unreachable_ms / 1000.0, 3),
                                    std::to_string(figures.outages), Fixed(figures.longest_outage_ms / 1000.0, 3),
                                    std::to_string(figures.reboots), percent ? Fixed(*percent, 3) : ""});
    }
    return response;
}

HttpResponse AvailabilityJson(const AvailabilityRequest &request,
                              const std::vector<std::pair<std::string, Availability>> &rows) {
    cJSON *document = cJSON_CreateObject();
    cJSON_AddItemToObject(document, "from", TimeJson(request.query.from));
    cJSON_AddItemToObject(document, "to", TimeJson(request.query.to));
    cJSON_AddStringToObject(document, "scope", request.scope.c_str());
    if (!request.query.group.empty()) cJSON_AddStringToObject(document, "group", request.query.group.c_str());
    // The total sums every row through Add; with no rows it stays a default Availability.
    Availability total;
    cJSON *devices = cJSON_CreateArray();
    for (const auto &[mac, figures] : rows) {
        total.Add(figures);
        cJSON *row = cJSON_CreateObject();
        cJSON_AddStringToObject(row, "mac", mac.c_str());
        auto label = request.labels.find(mac);
        cJSON_AddStringToObject(row, "alias", label != request.labels.end() ? label->second.alias.c_str() : "");
        cJSON_AddStringToObject(row, "group", label != request.labels.end() ? label->second.group.c_str() : "");
        AddAvailability(row, figures);
        cJSON_AddItemToArray(devices, row);
    }
    cJSON *summary = cJSON_CreateObject();
    AddAvailability(summary, total);
    cJSON_AddItemToObject(document, "total", summary);
    cJSON_AddItemToObject(document, "devices", devices);
    return JsonResponse(200, document);
}

// Opens its own read connection per report; any DbError, from the open or a query, becomes a 503.
HttpResponse ComputeReport(const std::string &history_path, const AvailabilityRequest &request) {
    try {
        std::unique_ptr<Database> db = OpenHistoryReader(history_path);
        // A device report is 404 only when the MAC is neither among the labelled live devices nor
        // remembered by the history.
        if (request.scope == "device" && !request.labels.count(request.macs[0]) &&
            !RememberedDevice(*db, request.macs[0])) {
            return ErrorResponse(404, "neither the fleet nor its history knows the MAC address " + request.macs[0]);
        }
        // A known group with no live device returns an empty report at once, since an empty MAC
        // list would otherwise mean every device.
        if (request.scope == "group" && request.macs.empty()) return AvailabilityJson(request, {});
        const AvailabilityQuery &query = request.query;
        // The watched intervals are read once and shared by every device's computation.
        std::vector<Interval> watched = WatchedIntervals(*db, query.from, query.to);
        std::vector<std::pair<std::string, Availability>> rows;
        for (const DeviceTimeline &timeline : Timelines(*db, query.from, query.to, request.macs)) {
            rows.emplace_back(timeline.mac, ComputeAvailability(timeline, watched, query.from, query.to));
        }
        return query.csv ? AvailabilityCsv(rows, request.labels) : AvailabilityJson(request, rows);
    } catch (const DbError &error) {
        return HistoryUnreadable(error);
    }
}

} // namespace

void GetFleetEvents(ApiServices &services, ApiCall &call) {
    EventsQuery query;
    // Parsed on the loop with the current time, so relative bounds are fixed when the request
    // arrives; a parse error is a 400 before any worker is used.
    std::string error = ParseEventsQuery(call.request.query, services.clock.NowMs(), query);
    if (!error.empty()) return call.respond(ErrorResponse(400, error));
    Offload(services, call, [path = services.history_path, query] {
        ApiOutcome outcome{};
        try {
            std::unique_ptr<Database> db = OpenHistoryReader(path);
            outcome.response = EventList(FleetEvents(*db, query));
        } catch (const DbError &error) {
            outcome.response = HistoryUnreadable(error);
        }
        return outcome;
    });
}

void GetDeviceEvents(ApiServices &services, ApiCall &call) {
    std::optional<std::string> mac = MacParam(call, 0);
    if (!mac) return;
    EventsQuery query;
    std::string error = ParseEventsQuery(call.request.query, services.clock.NowMs(), query);
    if (!error.empty()) return call.respond(ErrorResponse(400, error));
    // The watcher is read here on the loop; only the history lookup for an unmanaged MAC happens
    // on the worker.
    bool managed = services.watcher.Find(*mac) != nullptr;
    Offload(services, call, [path = services.history_path, query, mac = *mac, managed] {
        ApiOutcome outcome{};
        try {
            std::unique_ptr<Database> db = OpenHistoryReader(path);
            if (!managed && !RememberedDevice(*db, mac)) {
                outcome.response = ErrorResponse(404, "neither the fleet nor its history knows the MAC address " + mac);
            } else {
                outcome.response = EventList(DeviceEvents(*db, mac, query));
            }
        } catch (const DbError &error) {
            outcome.response = HistoryUnreadable(error);
        }
        return outcome;
    });
}

void GetAvailability(ApiServices &services, ApiCall &call) {
    AvailabilityRequest request;
    std::string error = ParseAvailabilityQuery(call.request.query, services.clock.NowMs(), request.query);
    if (!error.empty()) return call.respond(ErrorResponse(400, error));
    std::optional<std::string> group;
    if (!request.query.group.empty()) {
        // Converted to the code page and bounded by the device group field less its terminator, so
        // it compares byte for byte with the devices' raw fields.
        group = LibraryText(call, request.query.group, "the group name", sizeof(DeviceInfo::Device_Group) - 1);
        if (!group) return;
    }
    bool group_known = false;
    // Labels are gathered for each live device passing the group and MAC filters; only a group
    // filter also collects MACs.
    for (const LiveDevice &device : services.watcher.Devices()) {
        std::string device_group(device.info.Device_Group, strnlen(device.info.Device_Group, sizeof device.info.Device_Group));
        if (group && device_group != *group) continue;
        if (!request.query.mac.empty() && device.mac != request.query.mac) continue;
        request.labels[device.mac] = Labels{FieldUtf8(device.info.Device_Alias), ToUtf8(device_group)};
        if (group) {
            group_known = true;
            request.macs.push_back(device.mac);
        }
    }
    // A MAC filter wins over a group: the scope is that one device, and with both given it has
    // labels only if it is in the group.
    if (!request.query.mac.empty()) {
        request.scope = "device";
        request.macs = {request.query.mac};
    } else if (group) {
        request.scope = "group";
        // A group with no live device is still valid when the library lists it, compared over the
        // full name length.
        if (!group_known) {
            ZR_QM_GroupName *names = nullptr;
            int count = ZR_QM_GetGroupList(&names);
            for (int i = 0; i < count; ++i) group_known |= strnlen(names[i], sizeof names[i]) == group->size() &&
                                                           std::memcmp(names[i], group->data(), group->size()) == 0;
            if (count > 0) std::free(names);
        }
        if (!group_known) return call.respond(ErrorResponse(404, "there is no group named " + request.query.group));
    } else {
        // Fleet scope leaves the MAC list empty, so every device the history knows is reported.
        request.scope = "fleet";
    }
    Offload(services, call, [path = services.history_path, request] {
        ApiOutcome outcome{};
        outcome.response = ComputeReport(path, request);
        return outcome;
    });
}

} // namespace talvod
