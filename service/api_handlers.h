// The API's handlers, by family: the live fleet (api_devices.cpp), search and
// adoption (api_discovery.cpp), groups (api_groups.cpp), the history
// (api_history.cpp) and the metrics (api_metrics.cpp).
#pragma once

#include "api.h"

namespace talvod {

using ApiHandler = void (*)(ApiServices &, ApiCall &);

void GetDevices(ApiServices &services, ApiCall &call);
void GetDevice(ApiServices &services, ApiCall &call);
void PatchDevice(ApiServices &services, ApiCall &call);
void DeleteDevice(ApiServices &services, ApiCall &call);

void PostSearch(ApiServices &services, ApiCall &call);
void PostDevices(ApiServices &services, ApiCall &call);

void GetGroups(ApiServices &services, ApiCall &call);
void PostGroup(ApiServices &services, ApiCall &call);
void PatchGroup(ApiServices &services, ApiCall &call);
void DeleteGroup(ApiServices &services, ApiCall &call);

void GetFleetEvents(ApiServices &services, ApiCall &call);
void GetDeviceEvents(ApiServices &services, ApiCall &call);
void GetAvailability(ApiServices &services, ApiCall &call);

void GetJobs(ApiServices &services, ApiCall &call);
void PostJob(ApiServices &services, ApiCall &call);
void GetJob(ApiServices &services, ApiCall &call);
void PauseJob(ApiServices &services, ApiCall &call);
void ResumeJob(ApiServices &services, ApiCall &call);
void CancelJob(ApiServices &services, ApiCall &call);

void GetMetrics(ApiServices &services, ApiCall &call);

// ---- shared by the handlers (api_json.cpp) ----

// The request's body as a JSON object, or null with a 400 answer given.
cJSON *BodyObject(ApiCall &call);
// A text member of `object` (UTF-8), checked to be a string when present.
// False, with a 400 answer given, when it is there but no string.
bool TextMember(ApiCall &call, const cJSON *object, const char *name, std::optional<std::string> &out);
// `utf8` in the library's code page, at most `max_bytes` bytes; nothing, with
// a 400 answer given, when it cannot be written so.
std::optional<std::string> LibraryText(ApiCall &call, const std::string &utf8, const std::string &what,
                                       std::size_t max_bytes);
// The canonical MAC of path parameter `index`; nothing, with a 400 answer given.
std::optional<std::string> MacParam(ApiCall &call, std::size_t index);
// Whether the library has a group of this name (code page 936).
bool GroupListed(const std::string &name);
// Rejects any query: false, with a 400 answer given, when there is one.
bool NoQuery(ApiCall &call);

} // namespace talvod
