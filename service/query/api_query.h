// The queries of the API's read addresses, checked whole before any work:
// a request with a malformed query gets 400 and the message from here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvod {

inline constexpr int kDefaultEventLimit = 100;
inline constexpr int kMaxEventLimit = 10000;
inline constexpr std::int64_t kDefaultAvailabilityWindowMs = 24 * 3600 * 1000LL;

// GET /api/v1/events?since=&until=&limit= and
// GET /api/v1/devices/{mac}/events?since=&until=&limit=
struct EventsQuery {
    std::optional<std::int64_t> since; // events at or after
    std::optional<std::int64_t> until; // events before
    int limit = kDefaultEventLimit;
};

// GET /api/v1/availability?from=&to=&group=&mac=&format=
struct AvailabilityQuery {
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::string group; // UTF-8; empty: not given
    std::string mac;   // canonical form; empty: not given
    bool csv = false;
};

// Each returns an empty text when the query was read into `out`, else the
// message for the 400 answer.
std::string ParseEventsQuery(std::string_view query, std::int64_t now_ms, EventsQuery &out);
std::string ParseAvailabilityQuery(std::string_view query, std::int64_t now_ms, AvailabilityQuery &out);

// A MAC address of six hex pairs separated by ":" or "-" in its canonical
// form, upper case with ":" ("02:54:56:00:00:01"); nothing for any other text.
std::optional<std::string> CanonicalMac(std::string_view text);

} // namespace talvod
