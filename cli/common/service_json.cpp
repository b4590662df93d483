/*
 * Small readers for talvod's JSON answers. ParseAnswer turns a body into an owned cJSON document
 * or throws. Member and Number read fields with "" and 0 as fallbacks, and ShortTime trims ISO
 * times for display.
 */
#include "common/service_json.h"

#include "common/failure.h"

namespace talvoctl {

JsonPtr ParseAnswer(const ServiceAnswer &answer) {
    JsonPtr document(cJSON_Parse(answer.body.c_str()), cJSON_Delete);
    // A body that does not parse, such as an HTML error page, is reported as a service failure.
    if (!document) throw Failure(0, "service_failed", "talvod's answer is no JSON", kExitFailed);
    return document;
}

std::string Member(const cJSON *object, const char *key) {
    const cJSON *item = cJSON_GetObjectItemCaseSensitive(object, key);
    return cJSON_IsString(item) ? item->valuestring : "";
}

double Number(const cJSON *object, const char *key) {
    const cJSON *item = cJSON_GetObjectItemCaseSensitive(object, key);
    return cJSON_IsNumber(item) ? item->valuedouble : 0;
}

std::string ShortTime(const std::string &time) {
    // Keeps date and seconds (19 characters); a shorter text is kept whole and only changed when
    // index 10 exists and is 'T'.
    std::string shown = time.substr(0, 19);
    if (shown.size() > 10 && shown[10] == 'T') shown[10] = ' ';
    return shown;
}

} // namespace talvoctl
