// Fuzzes the parsing of the service API's queries with whatever a client may
// send after the "?": it must never crash, and what it accepts must hold
// together (a window that ends after it starts, a limit in range, a MAC in
// its canonical form). The first byte picks the address whose query it is.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "query/api_query.h"
#include "query/query_string.h"
#include "query/time_text.h"

namespace {

constexpr std::int64_t kNow = 1714564800000;

void Require(bool condition) {
    if (!condition) std::abort();
}

void Events(std::string_view query) {
    talvod::EventsQuery parsed;
    if (!talvod::ParseEventsQuery(query, kNow, parsed).empty()) return;
    Require(parsed.limit >= 1 && parsed.limit <= talvod::kMaxEventLimit);
    Require(!parsed.since || !parsed.until || *parsed.since < *parsed.until);
    Require(!parsed.since || *parsed.since >= 0);
}

void Availability(std::string_view query) {
    talvod::AvailabilityQuery parsed;
    if (!talvod::ParseAvailabilityQuery(query, kNow, parsed).empty()) return;
    Require(parsed.from < parsed.to);
    Require(parsed.group.empty() || parsed.mac.empty());
    if (!parsed.mac.empty()) Require(talvod::CanonicalMac(parsed.mac) == parsed.mac);
}

void Time(std::string_view text) {
    std::string error;
    std::optional<std::int64_t> ms = talvod::ParseTimeText(text, kNow, error);
    Require(ms.has_value() == error.empty());
    // What is read is no earlier than 1970 and no later than the year 9999.
    if (ms) Require(*ms >= 0 && *ms <= 253402300799999);
}

void Decode(std::string_view text) {
    std::optional<std::string> decoded = talvod::PercentDecode(text);
    if (decoded) Require(decoded->size() <= text.size() && decoded->find('\0') == std::string::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view rest(reinterpret_cast<const char *>(data + 1), size - 1);
    switch (data[0] % 4) {
    case 0: Events(rest); break;
    case 1: Availability(rest); break;
    case 2: Time(rest); break;
    default: Decode(rest); break;
    }
    return 0;
}
