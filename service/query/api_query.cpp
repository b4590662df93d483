/*
 * Checks and converts the query strings of the events and availability addresses. Each parser
 * first splits the query with ParseQueryString against its own allowed names, then reads times
 * through ParseTimeText against the caller's now_ms, and returns the first message found in a
 * fixed order; fields already read stay written into `out` even when a later check fails.
 */
#include "api_query.h"

#include <cctype>

#include "query_string.h"
#include "time_text.h"

namespace talvod {
namespace {

// Reads the time parameter `name` into `out` when it is given.
std::string TimeParam(const QueryParams &params, const char *name, std::int64_t now_ms,
                      std::optional<std::int64_t> &out) {
    // An absent parameter leaves `out` untouched and is no error.
    const std::string *text = params.Get(name);
    if (text == nullptr) return "";
    std::string error;
    out = ParseTimeText(*text, now_ms, error);
    return out ? "" : std::string(name) + ": " + error;
}

std::string LimitParam(const QueryParams &params, int &limit) {
    const std::string *text = params.Get("limit");
    if (text == nullptr) return "";
    int value = 0;
    // At most six digits keeps std::stoi from overflowing before the 1..kMaxEventLimit check; "0",
    // "-5" and "abc" all get the same message.
    bool digits = !text->empty() && text->size() <= 6;
    for (char c : *text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) digits = false;
    }
    if (digits) value = std::stoi(*text);
    if (!digits || value < 1 || value > kMaxEventLimit) {
        return "limit: give a number of events from 1 to " + std::to_string(kMaxEventLimit);
    }
    limit = value;
    return "";
}

} // namespace

std::string ParseEventsQuery(std::string_view query, std::int64_t now_ms, EventsQuery &out) {
    QueryParams params = ParseQueryString(query, {"since", "until", "limit"});
    if (!params.error.empty()) return params.error;
    std::string error = TimeParam(params, "since", now_ms, out.since);
    if (error.empty()) error = TimeParam(params, "until", now_ms, out.until);
    if (error.empty()) error = LimitParam(params, out.limit);
    // Only when both bounds are given must until come after since; equal values are refused.
    if (error.empty() && out.since && out.until && *out.until <= *out.since) error = "until must be later than since";
    return error;
}

std::string ParseAvailabilityQuery(std::string_view query, std::int64_t now_ms, AvailabilityQuery &out) {
    QueryParams params = ParseQueryString(query, {"from", "to", "group", "mac", "format"});
    if (!params.error.empty()) return params.error;
    std::optional<std::int64_t> from, to;
    std::string error = TimeParam(params, "from", now_ms, from);
    if (error.empty()) error = TimeParam(params, "to", now_ms, to);
    if (!error.empty()) return error;
    out.to = to.value_or(now_ms);
    // Defaults hang off `to`: with neither given and now_ms 90,000,000, to is 90,000,000 and from
    // 3,600,000; with only to=-1h, the window is the 24 hours ending an hour ago.
    out.from = from.value_or(out.to - kDefaultAvailabilityWindowMs);
    if (out.to <= out.from) return "to must be later than from";
    if (const std::string *group = params.Get("group")) {
        if (group->empty()) return "group: give a group name";
        out.group = *group;
    }
    if (const std::string *mac = params.Get("mac")) {
        std::optional<std::string> canonical = CanonicalMac(*mac);
        if (!canonical) return "mac: \"" + mac->substr(0, 40) + "\" is no MAC address (six hex pairs, 02:54:56:00:00:01)";
        out.mac = *canonical;
    }
    if (!out.group.empty() && !out.mac.empty()) return "give group or mac, not both";
    if (const std::string *format = params.Get("format")) {
        if (*format != "csv" && *format != "json") return "format: give csv or json";
        out.csv = *format == "csv";
    }
    return "";
}

std::optional<std::string> CanonicalMac(std::string_view text) {
    // Exactly 17 characters, with the separator at index 2 repeated at 5, 8, 11 and 14, so mixing
    // ":" and "-" is refused; "02-54-56-00-00-0a" becomes "02:54:56:00:00:0A".
    if (text.size() != 17) return std::nullopt;
    std::string mac(text);
    char separator = mac[2];
    if (separator != ':' && separator != '-') return std::nullopt;
    for (std::size_t i = 0; i < mac.size(); ++i) {
        if (i % 3 == 2) {
            if (mac[i] != separator) return std::nullopt;
            mac[i] = ':';
        } else if (std::isxdigit(static_cast<unsigned char>(mac[i]))) {
            mac[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(mac[i])));
        } else {
            return std::nullopt;
        }
    }
    return mac;
}

} // namespace talvod
