// The JSON forms of what the API shows: a live device, an event, an
// availability row. Texts are UTF-8; times RFC 3339 with milliseconds
// (time_text.h) beside their milliseconds since 1970.
#pragma once

#include <cstdint>
#include <string>

#include "availability.h"
#include "fleet_watcher.h"
#include "history_types.h"

struct cJSON;

namespace talvod {

cJSON *DeviceJson(const LiveDevice &device, std::int64_t now);
cJSON *EventJson(const Event &event);
// Adds the figures of `availability` to `object`.
void AddAvailability(cJSON *object, const Availability &availability);
// A time as text, or null.
cJSON *TimeJson(std::int64_t ms);

} // namespace talvod
