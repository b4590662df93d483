// Groups: the list with each group's device count, and adding, renaming and
// deleting a group through the library.
#include <korvel.h>

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "api_handlers.h"
#include "cp936.h"
#include "fleet_watcher.h"
#include "library_errors.h"

namespace talvod {
namespace {

// The library holds a group name in 128 bytes, leaving 127 for text.
constexpr std::size_t kNameBytes = 127;

// Each fixed-width entry is cut at its first zero byte or its size, whichever comes first; names
// stay in the library's code page, and the array is freed only for a positive count.
std::vector<std::string> GroupNames() {
    ZR_QM_GroupName *names = nullptr;
    int count = ZR_QM_GetGroupList(&names);
    std::vector<std::string> list;
    for (int i = 0; i < count; ++i) list.emplace_back(names[i], strnlen(names[i], sizeof names[i]));
    if (count > 0) std::free(names);
    return list;
}

// Every group change is audited and asks for a registry re-read, whether or not the library
// accepts it.
ApiOutcome GroupOutcome(const char *action, const std::string &detail) {
    ApiOutcome outcome{};
    outcome.audited = true;
    outcome.action = action;
    outcome.detail = detail;
    outcome.rescan = true;
    return outcome;
}

// A refusal of the library for the group name `utf8`: taken already (409) or not taken at all.
void GroupRefused(ApiOutcome &outcome, int result, const std::string &utf8) {
    // In this file ZR_QM_ERR_GROUP is taken to mean the name is in use, giving 409; any other code
    // gives 400.
    bool taken = result == ZR_QM_ERR_GROUP;
    outcome.result = ErrorName(result);
    outcome.response = LibraryErrorResponse(taken ? 409 : 400, result,
                                            taken ? "a group named " + utf8 + " exists"
                                                  : "the library refused the group name " + utf8);
}

// True, with a 404 answer (no action took place, so none is audited), when
// the group list does not hold `name`.
bool NoSuchGroup(ApiOutcome &outcome, const std::string &name, const std::string &utf8) {
    // Runs on the worker because it asks the library for the whole list; names are compared byte
    // for byte in the code page.
    if (GroupListed(name)) return false;
    outcome.audited = false;
    outcome.response = ErrorResponse(404, "there is no group named " + utf8);
    return true;
}

cJSON *NameJson(const char *key, const std::string &name) {
    cJSON *json = cJSON_CreateObject();
    cJSON_AddStringToObject(json, key, name.c_str());
    return json;
}

// The new name from the body, in the library's code page; nothing with a
// 400 answer given.
std::optional<std::string> BodyName(ApiCall &call, std::string &utf8) {
    // `utf8` is set only once a non-empty name is read, for messages and the audit; a null return
    // always means an answer was already given.
    cJSON *body = BodyObject(call);
    if (body == nullptr) return std::nullopt;
    std::optional<std::string> name;
    bool read = TextMember(call, body, "name", name);
    cJSON_Delete(body);
    if (!read) return std::nullopt;
    if (!name || name->empty()) {
        call.respond(ErrorResponse(400, "give the group's \"name\""));
        return std::nullopt;
    }
    utf8 = *name;
    return LibraryText(call, *name, "the group name", kNameBytes);
}

} // namespace

// Needs an exact byte match against one listed name; an empty list gives false.
bool GroupListed(const std::string &name) {
    for (const std::string &group : GroupNames()) {
        if (group == name) return true;
    }
    return false;
}

void GetGroups(ApiServices &services, ApiCall &call) {
    if (!NoQuery(call)) return;
    std::map<std::string, int> counts;
    // Counts are keyed by each live device's raw code-page group field; UTF-8 is made only for
    // output.
    for (const LiveDevice &device : services.watcher.Devices()) {
        ++counts[std::string(device.info.Device_Group, strnlen(device.info.Device_Group, sizeof device.info.Device_Group))];
    }
    cJSON *list = cJSON_CreateArray();
    auto add = [&](const std::string &name, bool listed) {
        cJSON *item = NameJson("name", ToUtf8(name));
        // counts.count is checked first so that looking up a listed group with no devices does not
        // add an entry to the map.
        cJSON_AddNumberToObject(item, "devices", counts.count(name) ? counts[name] : 0);
        cJSON_AddBoolToObject(item, "listed", listed);
        cJSON_AddItemToArray(list, item);
    };
    // Listed groups come first in the library's order, then groups named only by devices, in byte
    // order with listed false: devices in A, A and B with only A listed give A (2, listed) then B
    // (1, not listed).
    std::vector<std::string> names = GroupNames();
    for (const std::string &name : names) add(name, true);
    // Devices may name a group the list does not hold (the default group
    // before anyone added it).
    for (const auto &[name, count] : counts) {
        if (std::find(names.begin(), names.end(), name) == names.end()) add(name, false);
    }
    call.respond(JsonResponse(200, list));
}

void PostGroup(ApiServices &services, ApiCall &call) {
    if (!NoQuery(call)) return;
    std::string utf8;
    std::optional<std::string> name = BodyName(call, utf8);
    if (!name) return;
    // The code-page name goes to the library; the UTF-8 form is kept for the answer and the audit
    // detail.
    Offload(services, call, [name = *name, utf8] {
        ApiOutcome outcome = GroupOutcome("group.add", "name=" + utf8);
        int result = ZR_QM_AddDevGroup(name.c_str());
        if (result != 0) {
            GroupRefused(outcome, result, utf8);
        } else {
            outcome.response = JsonResponse(201, NameJson("name", utf8));
        }
        return outcome;
    });
}

void PatchGroup(ApiServices &services, ApiCall &call) {
    if (!NoQuery(call)) return;
    // The path segment arrives decoded as UTF-8 and is converted before the body is read, so a bad
    // current name gives its 400 first.
    std::string current_utf8 = call.params.at(0);
    std::optional<std::string> current = LibraryText(call, current_utf8, "the group name", kNameBytes);
    if (!current) return;
    std::string utf8;
    std::optional<std::string> name = BodyName(call, utf8);
    if (!name) return;
    Offload(services, call, [current = *current, current_utf8, name = *name, utf8] {
        ApiOutcome outcome = GroupOutcome("group.rename", "name=" + current_utf8 + " new=" + utf8);
        // The current name must be listed before the rename is tried; otherwise the outcome is an
        // unaudited 404.
        if (NoSuchGroup(outcome, current, current_utf8)) return outcome;
        int result = ZR_QM_ChangeGroupName(current.c_str(), name.c_str());
        if (result != 0) {
            // A refusal is reported against the new name, as that is the one that can be taken
            // already.
            GroupRefused(outcome, result, utf8);
        } else {
            outcome.response = JsonResponse(200, NameJson("name", utf8));
        }
        return outcome;
    });
}

void DeleteGroup(ApiServices &services, ApiCall &call) {
    if (!NoQuery(call)) return;
    std::string utf8 = call.params.at(0);
    std::optional<std::string> name = LibraryText(call, utf8, "the group name", kNameBytes);
    if (!name) return;
    Offload(services, call, [name = *name, utf8] {
        ApiOutcome outcome = GroupOutcome("group.delete", "name=" + utf8);
        // Same existence check as for a rename, also on the worker because it calls the library.
        if (NoSuchGroup(outcome, name, utf8)) return outcome;
        int result = ZR_QM_DelDevGroup(name.c_str());
        if (result != 0) {
            outcome.result = ErrorName(result);
            // Any refusal to delete a listed group is a 500.
            outcome.response = LibraryErrorResponse(500, result, "the library did not delete the group");
            return outcome;
        }
        outcome.response = JsonResponse(200, NameJson("deleted", utf8));
        return outcome;
    });
}

} // namespace talvod
