// What only talvod knows: the fleet's history of events and the
// availability it computes from it. These commands ask a running service
// (--service URL, TALVOCTL_SERVICE, or the one that owns the current folder)
// with the operator's credentials; they do not start the library.
#include <cjson/cJSON.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "common/command.h"
#include "common/device_text.h"
#include "common/failure.h"
#include "common/service_client.h"
#include "common/service_json.h"

namespace talvoctl {
namespace {

std::string Duration(const cJSON *object, const char *key) {
    // Seconds are rounded to the nearest whole second before formatting, so 3599.6 is shown as
    // 3600.
    return FormatDuration(static_cast<std::uint32_t>(std::lround(Number(object, key))));
}

// The pointer is released from JsonPtr, so the document is passed on exactly as the service sent
// it and JsonPtr does not free it.
void ShowPassedOn(const Context &context, JsonPtr document) { context.out.ShowJson(document.release()); }

void RunEvents(Context &context) {
    const std::vector<std::string> &words = context.args.Words();
    // At most one word is accepted: a MAC.
    if (words.size() > 1) throw UsageFailure("talvoctl events [MAC] [--since TIME] [--until TIME] [--limit N]");
    // The MAC is escaped, so characters that have a meaning in URLs cannot change the path.
    std::string path = words.empty() ? "/api/v1/events" : "/api/v1/devices/" + UrlEscape(words[0]) + "/events";
    // Options not given are sent as empty strings.
    ServiceAnswer answer = context.service->Get(path, {{"since", context.args.Value("since").value_or("")},
                                                       {"until", context.args.Value("until").value_or("")},
                                                       {"limit", context.args.Value("limit").value_or("")}});
    JsonPtr events = ParseAnswer(answer);
    // --json shows the service's answer unchanged, with no table.
    if (context.out.Json()) return ShowPassedOn(context, std::move(events));
    Table table({{"time", "TIME"}, {"device", "DEVICE"}, {"event", "EVENT"}, {"from", "FROM"}, {"to", "TO"},
                 {"operator", "OPERATOR"}, {"result", "RESULT"}});
    const cJSON *event = nullptr;
    cJSON_ArrayForEach(event, events.get()) {
        std::string kind = Member(event, "kind");
        // Actions and other events share columns: an action's detail goes under TO and its FROM is
        // empty, while state events have no operator or result.
        if (kind == "action") {
            // The first device an action concerned, and how many more (--json lists them all).
            const cJSON *macs = cJSON_GetObjectItemCaseSensitive(event, "devices");
            // Without a "devices" array the count is 0 and the column stays empty. Three MACs show
            // as the first followed by " (+2)".
            int count = cJSON_GetArraySize(macs);
            const cJSON *first = cJSON_GetArrayItem(macs, 0);
            std::string devices = cJSON_IsString(first) ? first->valuestring : "";
            if (count > 1) devices += " (+" + std::to_string(count - 1) + ")";
            table.Add({ShortTime(Member(event, "time")), devices, Member(event, "action"), "", Member(event, "detail"),
                       Member(event, "operator"), Member(event, "result")});
        } else {
            table.Add({ShortTime(Member(event, "time")), Member(event, "mac"), kind, Member(event, "old"),
                       Member(event, "new"), "", ""});
        }
    }
    context.out.Show(table);
    if (table.Empty()) context.out.Note("no events");
}

std::vector<Value> AvailabilityRow(const std::string &mac, const cJSON *row) {
    const cJSON *percent = cJSON_GetObjectItemCaseSensitive(row, "availability_percent");
    char shown[32] = "-";
    // A missing or non-numeric value stays "-"; 99.95 is shown as "99.950 %".
    if (cJSON_IsNumber(percent)) std::snprintf(shown, sizeof shown, "%.3f %%", percent->valuedouble);
    return {mac, Member(row, "alias"), Member(row, "group"), Duration(row, "reachable_seconds"),
            Duration(row, "unreachable_seconds"), static_cast<long long>(Number(row, "outages")),
            Duration(row, "longest_outage_seconds"), static_cast<long long>(Number(row, "reboots")),
            std::string(shown)};
}

void RunAvailability(Context &context) {
    const std::vector<std::string> &words = context.args.Words();
    // A MAC and --group cannot be given together, and at most one MAC is accepted.
    if (words.size() > 1 || (words.size() == 1 && context.args.Has("group"))) {
        throw UsageFailure("talvoctl availability [MAC | --group NAME] [--from TIME] [--to TIME] [--csv]");
    }
    bool csv = context.args.Has("csv");
    // The two outputs cannot be combined: --csv writes raw text, while --json passes the service's
    // document on unchanged.
    if (csv && context.out.Json()) throw UsageFailure("give --csv or --json, not both");
    ServiceAnswer answer = context.service->Get(
        "/api/v1/availability", {{"from", context.args.Value("from").value_or("")},
                                 {"to", context.args.Value("to").value_or("")},
                                 {"group", context.args.Value("group").value_or("")},
                                 {"mac", words.empty() ? "" : words[0]},
                                 {"format", csv ? "csv" : ""}});
    if (csv) {
        // The service's CSV body goes to standard output byte for byte, bypassing the output
        // formatter.
        std::fwrite(answer.body.data(), 1, answer.body.size(), stdout);
        return;
    }
    JsonPtr report = ParseAnswer(answer);
    if (context.out.Json()) return ShowPassedOn(context, std::move(report));
    Table table({{"mac", "DEVICE"}, {"alias", "ALIAS"}, {"group", "GROUP"}, {"reachable", "REACHABLE"},
                 {"unreachable", "UNREACHABLE"}, {"outages", "OUTAGES"}, {"longest", "LONGEST"},
                 {"reboots", "REBOOTS"}, {"availability", "AVAILABILITY"}});
    const cJSON *row = nullptr;
    cJSON_ArrayForEach(row, cJSON_GetObjectItemCaseSensitive(report.get(), "devices")) {
        table.Add(AvailabilityRow(Member(row, "mac"), row));
    }
    // The "total" row is always added last, even when "devices" is empty.
    table.Add(AvailabilityRow("total", cJSON_GetObjectItemCaseSensitive(report.get(), "total")));
    context.out.Show(table);
    // The window shown is the one the service reports, which may differ from what was asked.
    context.out.Note("from " + ShortTime(Member(report.get(), "from")) + " to " + ShortTime(Member(report.get(), "to")));
}

std::vector<OptionDef> TimeHelp(const char *first, const char *first_help, const char *second,
                                const char *second_help) {
    // Both time options take a TIME value and have no short letter.
    return {{first, 0, "TIME", first_help}, {second, 0, "TIME", second_help}};
}

} // namespace

std::vector<Command> HistoryCommands() {
    std::vector<OptionDef> event_options =
        TimeHelp("since", "events from this time on (2024-05-01T14:00, -2h, -7d, ...)", "until",
                 "events before this time");
    // By default at most 100 events are returned, the latest ones unless --since is given.
    event_options.push_back({"limit", 0, "N", "at most N events (100; the latest unless --since is given)"});
    std::vector<OptionDef> availability_options =
        TimeHelp("from", "the window's start (24 hours before --to)", "to", "the window's end (now)");
    availability_options.push_back({"group", 'g', "NAME", "the devices of this group"});
    availability_options.push_back({"csv", 0, "", "one CSV row per device, as the service writes it"});
    // Both commands go to the running service instead of the library, and any operator may run
    // them.
    return {
        {"events", "[MAC] [--since TIME] [--until TIME] [--limit N]",
         "the fleet's events, or one device's, from the running talvod", event_options, Right::Anyone, RunEvents,
         Backend::Service},
        {"availability", "[MAC | --group NAME] [--from TIME] [--to TIME] [--csv]",
         "reachable and unreachable time, outages and reboots, from the running talvod", availability_options,
         Right::Anyone, RunAvailability, Backend::Service},
    };
}

} // namespace talvoctl
