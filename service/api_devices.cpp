// The live fleet: the managed devices with their states, one device, and
// the changes an operator makes to one (group, alias, removal).
#include <korvel.h>

#include <cjson/cJSON.h>

#include "api_handlers.h"
#include "api_json.h"
#include "clock.h"
#include "cp936.h"
#include "fleet_watcher.h"
#include "library_errors.h"

namespace talvod {
namespace {

// Leaves one byte of each 128-byte slot for the terminator, so a group name or alias of at most
// 127 code-page bytes is what LibraryText lets through.
constexpr std::size_t kSlotText = 127; // group names and aliases travel in 128-byte slots

// Answers 404 itself when the watcher has no device of this MAC and returns null, so a caller must
// return at once on null and not respond a second time.
const LiveDevice *ManagedOr404(ApiServices &services, ApiCall &call, const std::string &mac) {
    const LiveDevice *device = services.watcher.Find(mac);
    if (device == nullptr) call.respond(ErrorResponse(404, "no managed device has the MAC address " + mac));
    return device;
}

// The device's group and alias as the library has them now.
cJSON *GroupAndAlias(const std::string &mac) {
    // The struct starts zeroed and the library's return code is not checked, so the answer shows
    // whatever the fields hold after the call; it runs on the worker right after a successful
    // change.
    DeviceInfo info{};
    ZR_QM_GetDeviceInfo(mac.c_str(), &info);
    cJSON *json = cJSON_CreateObject();
    cJSON_AddStringToObject(json, "mac", mac.c_str());
    cJSON_AddStringToObject(json, "group", FieldUtf8(info.Device_Group).c_str());
    cJSON_AddStringToObject(json, "alias", FieldUtf8(info.Device_Alias).c_str());
    return json;
}

} // namespace

// Served on the loop from the watcher's devices; one `now` is taken for the whole list so every
// device is rendered against the same instant.
void GetDevices(ApiServices &services, ApiCall &call) {
    if (!NoQuery(call)) return;
    std::int64_t now = services.clock.NowMs();
    cJSON *list = cJSON_CreateArray();
    for (const LiveDevice &device : services.watcher.Devices()) cJSON_AddItemToArray(list, DeviceJson(device, now));
    call.respond(JsonResponse(200, list));
}

void GetDevice(ApiServices &services, ApiCall &call) {
    std::optional<std::string> mac = MacParam(call, 0);
    if (!mac || !NoQuery(call)) return;
    if (const LiveDevice *device = ManagedOr404(services, call, *mac)) {
        call.respond(JsonResponse(200, DeviceJson(*device, services.clock.NowMs())));
    }
}

void PatchDevice(ApiServices &services, ApiCall &call) {
    std::optional<std::string> mac = MacParam(call, 0);
    if (!mac || !NoQuery(call)) return;
    cJSON *body = BodyObject(call);
    if (body == nullptr) return;
    std::optional<std::string> group, alias;
    // The && stops at the first member that is there but no string, so at most one 400 is given;
    // the body can be deleted on every path because the optionals hold copies.
    bool read = TextMember(call, body, "group", group) && TextMember(call, body, "alias", alias);
    cJSON_Delete(body);
    if (!read) return;
    if (!group && !alias) return call.respond(ErrorResponse(400, "give \"group\", \"alias\" or both"));
    std::optional<std::string> group_text, alias_text;
    // Both texts are converted on the loop, so a name too long for its slot or not writable in the
    // code page gets its 400 before any worker is used; an empty alias passes, only an empty group
    // name is refused.
    if (group && !(group_text = LibraryText(call, *group, "the group name", kSlotText))) return;
    if (alias && !(alias_text = LibraryText(call, *alias, "the alias", kSlotText))) return;
    if (group && group->empty()) return call.respond(ErrorResponse(400, "the group name is empty"));
    if (!ManagedOr404(services, call, *mac)) return;
    // The audit detail keeps the UTF-8 input: group "A" and alias "B" give "group=A alias=B",
    // alias "B" alone gives "alias=B".
    std::string detail = (group ? "group=" + *group : "") + (group && alias ? " " : "") + (alias ? "alias=" + *alias : "");
    // Everything is captured by value, since the lambda runs on a worker after this handler has
    // returned.
    Offload(services, call, [mac = *mac, group_text, alias_text, group, detail] {
        ApiOutcome outcome{};
        outcome.audited = true;
        outcome.action = "device.update";
        outcome.devices = {mac};
        outcome.detail = detail;
        outcome.rescan = true;
        int result = 0;
        // The group move runs first and the alias is saved only when the move did not fail, so a
        // refused alias can follow a group change that already took effect; the re-read is asked
        // for either way.
        if (group_text) result = ZR_QM_MoveDevToNewGroup(mac.c_str(), group_text->c_str());
        if (result >= 0 && alias_text) result = ZR_QM_SaveDevAlias(mac.c_str(), alias_text->c_str());
        if (result < 0) {
            outcome.result = ErrorName(result);
            // A negative result is a refusal: not-found maps to 404, ZR_QM_ERR_GROUP is read as
            // the target group missing (400), anything else is a plain 400.
            if (result == ZR_QM_ERR_DEV_NOT_FOUND) {
                outcome.response = LibraryErrorResponse(404, result, "no managed device has the MAC address " + mac);
            } else if (result == ZR_QM_ERR_GROUP) {
                outcome.response = LibraryErrorResponse(
                    400, result, "there is no group named " + *group + " (POST /api/v1/groups makes one)");
            } else {
                outcome.response = LibraryErrorResponse(400, result, "the library refused the change");
            }
            return outcome;
        }
        outcome.response = JsonResponse(200, GroupAndAlias(mac));
        return outcome;
    });
}

void DeleteDevice(ApiServices &services, ApiCall &call) {
    std::optional<std::string> mac = MacParam(call, 0);
    if (!mac || !NoQuery(call) || !ManagedOr404(services, call, *mac)) return;
    // The 404 check above uses the watcher's view; if the library no longer finds the device when
    // the worker runs, that is a 404 too, and any other non-zero result is a 500.
    Offload(services, call, [mac = *mac] {
        ApiOutcome outcome{};
        outcome.audited = true;
        outcome.action = "remove";
        outcome.devices = {mac};
        outcome.rescan = true;
        int result = ZR_QM_DelDevice(mac.c_str());
        if (result != 0) {
            outcome.result = ErrorName(result);
            outcome.response = LibraryErrorResponse(result == ZR_QM_ERR_DEV_NOT_FOUND ? 404 : 500, result,
                                                    "the library did not remove " + mac);
            return outcome;
        }
        cJSON *json = cJSON_CreateObject();
        cJSON_AddStringToObject(json, "removed", mac.c_str());
        outcome.response = JsonResponse(200, json);
        return outcome;
    });
}

} // namespace talvod
