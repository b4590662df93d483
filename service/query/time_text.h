// Times as the API reads and writes them. Inside the service a time is a
// count of milliseconds since 1970-01-01 UTC.
//
// Read: "now"; a time back from now ("-90s", "-30m", "-2h", "-7d", "-2w");
// seconds since 1970 ("1714564800", "1714564800.25"); or a calendar time
// "2024-05-01", "2024-05-01T14:00", "2024-05-01 14:00:00.5", with "Z" or an
// offset ("+08:00", "+0800") for UTC-based times and the service's local time
// zone without one.
// Written: RFC 3339 in the service's local time zone with its offset,
// milliseconds included ("2024-05-01T14:00:00.000+02:00").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvod {

// The time `text` names, or nothing with `error` saying why.
std::optional<std::int64_t> ParseTimeText(std::string_view text, std::int64_t now_ms, std::string &error);

std::string FormatTime(std::int64_t ms);

} // namespace talvod
