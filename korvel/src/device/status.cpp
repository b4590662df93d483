// The state query, heartbeat of the state refresh, and the network status.
#include <cstring>

#include "core/json_schema.h"
#include "core/log.h"
#include "core/text.h"
#include "device/device.h"
#include "device/http_transport.h"
#include "device/request.h"

// Reads the receiver's state and its network status through /do reads and turns the answers into
// state numbers and records. GetState and AskIdentity send the same "dev_state" read on a handle
// of their own with no session needed, so they also work before a login. GetState maps transport
// absence, 401, 404, conversion failures and refusals to states, while AskIdentity only returns
// the MAC address the answer names. NamesAnotherDevice compares an answered MAC with the stored
// one under `fields_`, so an answer from a different receiver at the address reads as offline in
// GetState and as a failure in GetNetStatus.
#define KORVEL_LOG_UNIT "Device"

namespace korvel {
namespace {

using namespace schema;

// The answer record is value-initialised before each conversion, so a member missing from the
// answer reads as empty text or 0.
struct StateResult {
    char dev_state[32];
    int32_t dev_runtime;
    char dev_mac[32];
};

// All three members are optional, so an answer that lacks one of them still converts. The macro
// below requires only `err_code` and `result`.
const JsonFieldDesc kStateResultSchema[] = {
    JM_TEXT(StateResult, dev_state, "dev_state", JSONMAP_OPTIONAL),
    JM_INT(StateResult, dev_runtime, "dev_runtime", JSONMAP_OPTIONAL),
    JM_TEXT(StateResult, dev_mac, "dev_mac", JSONMAP_OPTIONAL),
    JM_END,
};

KORVEL_READ_SCHEMA(kStateSchema, StateResult, kStateResultSchema);

// The JSON key is the member name turned into text, so each key must be spelled exactly like the
// DeviceNetStatus member.
#define STATUS_MEMBER(field) JM_TEXT(DeviceNetStatus, field, #field, JSONMAP_OPTIONAL)
const JsonFieldDesc kNetStatusResultSchema[] = {
    STATUS_MEMBER(wifi_on_status),        STATUS_MEMBER(wifi_ssid_status),
    STATUS_MEMBER(wifi_ipaddr_status),    STATUS_MEMBER(wifi_ipmask_status),
    STATUS_MEMBER(wifi_fre_stauts),       STATUS_MEMBER(wifi_channel_status),
    STATUS_MEMBER(wifi_signal_strength_status), STATUS_MEMBER(wired_use_dhcp_status),
    STATUS_MEMBER(wifi_mac_addr_status),  STATUS_MEMBER(wired_ipaddr_status),
    STATUS_MEMBER(wired_ipmask_status),   STATUS_MEMBER(wired_gateway_status),
    STATUS_MEMBER(wired_mac_addr_status), STATUS_MEMBER(wired_pridns_status),
    STATUS_MEMBER(wired_secdns_status),   STATUS_MEMBER(wlan1_use_dhcp_status),
    STATUS_MEMBER(wlan1_mac_addr_status), STATUS_MEMBER(wlan1_ipaddr_status),
    STATUS_MEMBER(wlan1_ipmask_status),   STATUS_MEMBER(wlan1_gateway_status),
    STATUS_MEMBER(wlan1_pridns_status),   STATUS_MEMBER(wlan1_secdns_status),
    STATUS_MEMBER(dev_mac),
    JM_END,
};
#undef STATUS_MEMBER

KORVEL_READ_SCHEMA(kNetStatusSchema, DeviceNetStatus, kNetStatusResultSchema);

const char kStatusParseLine[] =
    "[%s]:[%d] parse get divce status response json string failed, get device status response's json struct "
    "must changed.";

// These codes reach GetState only because its form sets `transport_code`; without it every
// transport failure would come back as -1.
bool IsAbsence(int transport_result) {
    return transport_result == ZR_QM_ERR_CONNECT || transport_result == ZR_QM_ERR_ACCESS_DENIED ||
           transport_result == ZR_QM_ERR_TIMEOUT;
}

} // namespace

// Example: "upgrade" gives ZR_QM_STATE_UPGRADE, and an empty or unknown text such as "busy" gives
// ZR_QM_STATE_IDLE.
int StateNumber(const char *text) {
    if (Equals(text, "share")) return ZR_QM_STATE_SHARE;
    if (Equals(text, "upgrade")) return ZR_QM_STATE_UPGRADE;
    if (Equals(text, "standby")) return ZR_QM_STATE_STANDBY;
    return ZR_QM_STATE_IDLE; // "idle" and any text not listed
}

// True only when both texts are non-empty and differ ignoring case. An answer without a MAC, or a
// device whose own MAC is unknown, never counts as another device.
bool Device::NamesAnotherDevice(const char *answered_mac) const {
    std::lock_guard<std::mutex> lock(fields_);
    return !IsEmpty(answered_mac) && !IsEmpty(mac_) && !EqualsIgnoreCase(answered_mac, mac_);
}

int Device::GetState(int &state, int &run_time) {
    RequestForm form = Form("read", "dev_state");
    form.fresh_handle = true;
    form.needs_session = false;
    form.transport_code = true;
    HttpResponse response;
    int result = Transfer(form, response);
    // Only these three failures count as an absent receiver and return 0. Any other transport
    // failure returns -1 and leaves `state` and `run_time` untouched.
    if (IsAbsence(result)) {
        state = ZR_QM_STATE_OFFLINE;
        return 0;
    }
    if (result != 0) {
        KLOG("[%s]:[%d] http request faled.");
        return -1;
    }
    // The status is checked before Judge, so 401 and 404 never reach the conversion or its
    // logging.
    if (response.status_code == 401) {
        state = ZR_QM_STATE_IDLE;
        return ZR_QM_ERR_HTTP_401;
    }
    if (response.status_code == 404) {
        state = ZR_QM_STATE_OFFLINE;
        return 0;
    }
    ReadAnswer<StateResult> answer{};
    // The refusal line is null because a non-zero err_code is handled below as idle with 0, not as
    // a refusal code.
    result = Judge(response, {"[%s]:[%d] login device failed.", kStatusParseLine, nullptr}, kStateSchema, &answer);
    // A conversion failure still sets the state to idle, yet its code is returned.
    if (result == ZR_QM_ERR_JSON) state = ZR_QM_STATE_IDLE;
    if (result != 0) return result;
    if (answer.err_code != 0) {
        KLOG("[%s]:[%d] get device's state failed.");
        state = ZR_QM_STATE_IDLE;
        return 0;
    }
    if (NamesAnotherDevice(answer.result.dev_mac)) {
        state = ZR_QM_STATE_OFFLINE;
        run_time = 0;
        return 0;
    }
    state = StateNumber(answer.result.dev_state);
    run_time = answer.result.dev_runtime;
    return 0;
}

int Device::AskIdentity(std::string &mac) {
    RequestForm form = Form("read", "dev_state");
    form.fresh_handle = true;
    form.needs_session = false;
    form.send_cookie = false;
    form.transport_code = true;
    // No cookie and a 5 s limit: an unconfirmed address gets no session and cannot hold the caller
    // long.
    form.timeout = kIdentityTimeoutSeconds;
    ReadAnswer<StateResult> answer{};
    int result = Ask(form, {nullptr, kStatusParseLine, nullptr}, kStateSchema, &answer);
    if (result != 0) return result;
    // Returns the refusal code directly, without RefusalOf, so nothing is logged.
    if (answer.err_code != 0) return ZR_QM_ERR_DEV_REFUSED;
    mac = FieldText(answer.result.dev_mac);
    return 0;
}

int Device::GetNetStatus(DeviceNetStatus &status) {
    ReadAnswer<DeviceNetStatus> answer{};
    int result = Ask(Form("read", "dev_status"), {"[%s]:[%d] login device failed.", kStatusParseLine, nullptr}, kNetStatusSchema, &answer);
    if (result != 0) return result;
    if (answer.err_code != 0) {
        KLOG("[%s]:[%d] get device's status failed.");
        return -1;
    }
    // A mismatch returns -1 before `status` or `name_` change.
    if (NamesAnotherDevice(answer.result.dev_mac)) return -1;
    status = answer.result;
    std::lock_guard<std::mutex> lock(fields_);
    CopyText(name_, answer.result.wifi_ssid_status);
    return 0;
}

} // namespace korvel
