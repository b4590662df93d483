// Finding receivers and making them managed: a multicast search, adoption of
// what it found, and the add of one receiver by its address.
#include <korvel.h>

#include <cjson/cJSON.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "api_handlers.h"
#include "cp936.h"
#include "fleet_watcher.h"
#include "library_errors.h"
#include "query/api_query.h"

namespace talvod {
namespace {

// As the desktop program searches: two requests half a second apart, then
// half a second for the answers.
constexpr auto kSearchPause = std::chrono::milliseconds(500);

// One search at a time: the library keeps one search list.
std::mutex &SearchLock() {
    // A function-local static, made on first use; Search and Adopt each hold it for their whole
    // run, so an adoption never reads the list while a search is clearing and refilling it.
    static std::mutex lock;
    return lock;
}

// Copies the library's results into a map keyed by MacKey, so entries come out sorted by MAC and a
// MAC reported twice keeps its last entry; the array is freed only for a positive count, and a
// count of zero or below yields an empty map.
std::map<std::string, DeviceInfo> SearchList() {
    DeviceInfo *found = nullptr;
    int count = ZR_QM_GetSearchDeviceList(&found);
    std::map<std::string, DeviceInfo> list;
    for (int i = 0; i < count; ++i) list[MacKey(found[i].Wired_MacAddr, sizeof found[i].Wired_MacAddr)] = found[i];
    if (count > 0) std::free(found);
    return list;
}

// A MAC counts as managed exactly when the library returns 0 for its device info; the info itself
// is thrown away.
bool Managed(const std::string &mac) {
    DeviceInfo info{};
    return ZR_QM_GetDeviceInfo(mac.c_str(), &info) == 0;
}

cJSON *FoundJson(const std::string &mac, const DeviceInfo &info) {
    cJSON *json = cJSON_CreateObject();
    cJSON_AddStringToObject(json, "mac", mac.c_str());
    cJSON_AddStringToObject(json, "model", FieldUtf8(info.Device_Type).c_str());
    cJSON_AddStringToObject(json, "address", FieldUtf8(info.Wired_IpAddr).c_str());
    cJSON_AddStringToObject(json, "version", FieldUtf8(info.Device_Ver).c_str());
    cJSON_AddStringToObject(json, "ssid", FieldUtf8(info.Wifi_SSID).c_str());
    // Asks the library once per found entry, so a long search list costs as many extra calls.
    cJSON_AddBoolToObject(json, "managed", Managed(mac));
    return json;
}

// Runs on a worker and blocks about a second: clear the list, send, wait 500 ms, send again, wait
// 500 ms, then read whatever answers arrived.
ApiOutcome Search() {
    std::lock_guard<std::mutex> lock(SearchLock());
    ApiOutcome outcome{};
    outcome.audited = true;
    outcome.action = "search";
    ZR_QM_ClearSearchDeviceList();
    int first = ZR_QM_SearchDevice();
    std::this_thread::sleep_for(kSearchPause);
    int second = ZR_QM_SearchDevice();
    std::this_thread::sleep_for(kSearchPause);
    // Fails only when both sends failed, answering 502 with the second code; if either went out,
    // the list is read and returned, possibly empty.
    if (first != 0 && second != 0) {
        outcome.result = ErrorName(second);
        outcome.response = LibraryErrorResponse(502, second, "the search request could not be sent");
        return outcome;
    }
    cJSON *list = cJSON_CreateArray();
    std::map<std::string, DeviceInfo> found = SearchList();
    for (const auto &[mac, info] : found) cJSON_AddItemToArray(list, FoundJson(mac, info));
    // Three answering receivers give the audit detail "found 3".
    outcome.detail = "found " + std::to_string(found.size());
    outcome.response = JsonResponse(200, list);
    return outcome;
}

// Relies on the MACs being canonical and distinct, as PostDevices makes them; duplicates would
// share one entry in `results`.
ApiOutcome Adopt(const std::vector<std::string> &macs) {
    std::lock_guard<std::mutex> lock(SearchLock());
    ApiOutcome outcome{};
    outcome.audited = true;
    outcome.action = "adopt";
    outcome.devices = macs;
    outcome.rescan = true;
    // Reads the list left by the last search without searching again, so a MAC is adoptable only
    // when that search saw it.
    std::map<std::string, DeviceInfo> found = SearchList();
    std::map<std::string, std::string> results;
    std::vector<std::string> adopt;
    for (const std::string &mac : macs) {
        if (Managed(mac)) {
            results[mac] = "managed already";
        } else if (!found.count(mac)) {
            results[mac] = "not found by the last search (POST /api/v1/search first)";
        } else {
            const DeviceInfo &info = found[mac];
            // The library's own MAC text, cut at its first zero byte, is handed back rather than
            // the canonical key.
            adopt.emplace_back(info.Wired_MacAddr, strnlen(info.Wired_MacAddr, sizeof info.Wired_MacAddr));
            // An empty result marks a MAC handed to the library; its final text is settled after
            // the call.
            results[mac] = "";
        }
    }
    if (!adopt.empty()) {
        std::vector<ZR_QM_MacText> list(adopt.size());
        // Copies each MAC with its terminator into the library's fixed-size entries.
        for (std::size_t i = 0; i < adopt.size(); ++i) std::memcpy(list[i], adopt[i].c_str(), adopt[i].size() + 1);
        // The call's return value is not used; each MAC's success is judged below by whether it is
        // managed now.
        ZR_QM_AddSearchDevicesToDeviceList(list.data(), static_cast<unsigned>(list.size()));
    }
    int added = 0;
    cJSON *document = cJSON_CreateObject();
    cJSON *list = cJSON_CreateArray();
    for (const std::string &mac : macs) {
        std::string &result = results[mac];
        if (result.empty()) {
            // A MAC that was handed over but is still not managed is reported as refused and not
            // counted.
            bool adopted = Managed(mac);
            added += adopted ? 1 : 0;
            result = adopted ? "added" : "refused by the library";
        }
        cJSON *item = cJSON_CreateObject();
        cJSON_AddStringToObject(item, "mac", mac.c_str());
        cJSON_AddStringToObject(item, "result", result.c_str());
        cJSON_AddItemToArray(list, item);
    }
    cJSON_AddNumberToObject(document, "added", added);
    cJSON_AddItemToObject(document, "results", list);
    // Two of three MACs added give the audit result "2 of 3 added" while the HTTP status stays
    // 200; each MAC has its own line in "results".
    outcome.result = added == static_cast<int>(macs.size()) ? "ok"
                                                            : std::to_string(added) + " of " +
                                                                  std::to_string(macs.size()) + " added";
    outcome.response = JsonResponse(200, document);
    return outcome;
}

// Adds one receiver by IPv4 address with the other two arguments empty; the MAC is known only from
// the info the library fills, so a failed add is audited with no device.
ApiOutcome AddByAddress(const std::string &address) {
    ApiOutcome outcome{};
    outcome.audited = true;
    outcome.action = "add";
    outcome.detail = "address=" + address;
    outcome.rescan = true;
    DeviceInfo info{};
    int result = ZR_QM_AddDevice(address.c_str(), "", "", &info);
    if (result != 0) {
        outcome.result = ErrorName(result);
        if (result == ZR_QM_ERR_DEV_EXISTS) {
            outcome.response = LibraryErrorResponse(409, result, "the receiver at " + address + " is managed already");
        } else if (result == ZR_QM_ERR_PARAM) {
            outcome.response = LibraryErrorResponse(400, result, address + " is no dotted IPv4 address");
        } else {
            outcome.response =
                LibraryErrorResponse(502, result, "no receiver could be added from " + address);
        }
        return outcome;
    }
    // On success the answer is 201 with the same shape as a search entry, built from the info the
    // add returned.
    std::string mac = MacKey(info.Wired_MacAddr, sizeof info.Wired_MacAddr);
    outcome.devices = {mac};
    outcome.response = JsonResponse(201, FoundJson(mac, info));
    return outcome;
}

} // namespace

void PostSearch(ApiServices &services, ApiCall &call) {
    if (!NoQuery(call)) return;
    // The whole search goes to a worker because it sleeps.
    Offload(services, call, Search);
}

void PostDevices(ApiServices &services, ApiCall &call) {
    if (!NoQuery(call)) return;
    cJSON *body = BodyObject(call);
    if (body == nullptr) return;
    const cJSON *macs = cJSON_GetObjectItemCaseSensitive(body, "macs");
    const cJSON *address = cJSON_GetObjectItemCaseSensitive(body, "address");
    std::vector<std::string> wanted;
    std::string error;
    // The comparison is true when both members are present or both missing, so exactly one of them
    // must be given.
    if ((macs == nullptr) == (address == nullptr)) {
        error = "give \"macs\" (MACs found by POST /api/v1/search) or \"address\" (one receiver's IPv4 address)";
    } else if (address != nullptr && (!cJSON_IsString(address) || *address->valuestring == '\0' ||
                                      std::strlen(address->valuestring) >= sizeof(DeviceInfo::Wired_IpAddr))) {
        // An address must be a non-empty string shorter than the library's address field, so it
        // fits there with its terminator.
        error = "\"address\" must be a dotted IPv4 address";
    } else if (macs != nullptr) {
        if (!cJSON_IsArray(macs) || cJSON_GetArraySize(macs) == 0) error = "\"macs\" must be a list of MAC addresses";
        std::set<std::string> seen;
        const cJSON *item = nullptr;
        // Each MAC is canonicalised and kept only the first time it is seen, in list order: ["m1",
        // "m1", "m2"] gives two MACs.
        cJSON_ArrayForEach(item, macs) {
            std::optional<std::string> mac = cJSON_IsString(item) ? CanonicalMac(item->valuestring) : std::nullopt;
            if (!mac) {
                error = "\"macs\" holds something that is no MAC address";
                break;
            }
            if (seen.insert(*mac).second) wanted.push_back(*mac);
        }
    }
    // The address is copied out before the body is deleted, since its string belongs to the parsed
    // body.
    std::string address_text = address != nullptr && cJSON_IsString(address) ? address->valuestring : "";
    cJSON_Delete(body);
    if (!error.empty()) return call.respond(ErrorResponse(400, error));
    // With no error, a non-empty MAC list means the macs form was used; otherwise the address form
    // was.
    if (!wanted.empty()) {
        Offload(services, call, [wanted] { return Adopt(wanted); });
    } else {
        Offload(services, call, [address_text] { return AddByAddress(address_text); });
    }
}

} // namespace talvod
