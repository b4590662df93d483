// Reading talvod's JSON answers: the document, its members, its times.
#pragma once

#include <cjson/cJSON.h>

#include <memory>
#include <string>

#include "common/service_client.h"

namespace talvoctl {

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// The answer's JSON; a Failure when it is none.
JsonPtr ParseAnswer(const ServiceAnswer &answer);
// A text member, "" when missing or no text.
std::string Member(const cJSON *object, const char *key);
// A number member, 0 when missing or no number.
double Number(const cJSON *object, const char *key);
// "2024-05-01T14:00:00.123+02:00" as "2024-05-01 14:00:00" (the service's local time).
std::string ShortTime(const std::string &time);

} // namespace talvoctl
