/*
 * Converts discovery messages between JSON and the header and announcement records, and validates
 * address and MAC texts. DiscoveryRequestText fills a header with the manager constants and writes
 * it as JSON. ReadDiscoveryHeader and ReadAnnouncement clear their records before converting. The
 * validators only look at the text they are given.
 */
#include "net/discovery_messages.h"

#include <cctype>
#include <cstring>
#include <cstdlib>
#include <memory>

#include "core/json_schema.h"
#include "core/text.h"

namespace korvel {
namespace {

using namespace schema;

// Written with all four members; on receipt only MsgName is required.
const JsonFieldDesc kHeaderFields[] = {
    JM_TEXT(DiscoveryHeader, MsgName, "MsgName", JSONMAP_REQUIRED),
    JM_TEXT(DiscoveryHeader, Device_Type, "Device_Type", JSONMAP_OPTIONAL),
    JM_TEXT(DiscoveryHeader, Odm_Name, "Odm_Name", JSONMAP_OPTIONAL),
    JM_TEXT(DiscoveryHeader, Product_Id, "Product_Id", JSONMAP_OPTIONAL),
    JM_END,
};

// Every member is optional, so an announcement missing some of them still converts. The MAC and
// address checks decide afterwards.
const JsonFieldDesc kAnnouncementFields[] = {
    JM_TEXT(DeviceAnnouncement, MsgName, "MsgName", JSONMAP_OPTIONAL),
    JM_TEXT(DeviceAnnouncement, Device_Type, "Device_Type", JSONMAP_OPTIONAL),
    JM_TEXT(DeviceAnnouncement, Odm_Name, "Odm_Name", JSONMAP_OPTIONAL),
    JM_TEXT(DeviceAnnouncement, Product_Id, "Product_Id", JSONMAP_OPTIONAL),
    JM_TEXT(DeviceAnnouncement, Wifi_SSID, "Wifi_SSID", JSONMAP_OPTIONAL),
    JM_TEXT(DeviceAnnouncement, Wired_IpAddr, "Wired_IpAddr", JSONMAP_OPTIONAL),
    JM_TEXT(DeviceAnnouncement, Wired_MacAddr, "Wired_MacAddr", JSONMAP_OPTIONAL),
    JM_TEXT(DeviceAnnouncement, Device_Ver, "Device_Ver", JSONMAP_OPTIONAL),
    JM_INT(DeviceAnnouncement, RunTime, "RunTime", JSONMAP_OPTIONAL),
    JM_END,
};

} // namespace

namespace {

// The four parts of a dotted quad; false when `text` is none.
bool DottedQuadParts(const char *text, int (&parts)[4]) {
    if (text == nullptr) return false;
    const char *p = text;
    for (int part = 0; part < 4; ++part) {
        const char *start = p;
        int value = 0;
        while (std::isdigit(static_cast<unsigned char>(*p)) && p - start < 4) value = value * 10 + (*p++ - '0');
        const long digits = p - start;
        if (digits == 0 || digits > 3 || value > 255 || (digits > 1 && *start == '0')) return false;
        if (part < 3 && *p++ != '.') return false;
        parts[part] = value;
    }
    return *p == '\0';
}

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

} // namespace

bool IsDottedQuad(const char *text) {
    int parts[4];
    return DottedQuadParts(text, parts);
}

bool IsUnicastAddress(const char *text) {
    int parts[4];
    return DottedQuadParts(text, parts) && parts[0] != 0 && parts[0] < 224;
}

bool IsMacAddress(const char *text) {
    if (text == nullptr || std::strlen(text) != 17) return false;
    for (int i = 0; i < 17; ++i) {
        // Colons belong at positions 2, 5, 8, 11 and 14 (i % 3 == 2), with hexadecimal digits
        // everywhere else.
        if (i % 3 == 2 ? text[i] != ':' : !IsHexDigit(text[i])) return false;
    }
    return true;
}

std::string DiscoveryRequestText(const char *name) {
    DiscoveryHeader header{};
    CopyText(header.MsgName, name);
    CopyText(header.Device_Type, kManagerDeviceType);
    CopyText(header.Odm_Name, kOdmName);
    CopyText(header.Product_Id, kProductId);
    // The converter's text is freed with std::free. A null result gives an empty string, which
    // SendDiscoveryRequest treats as a failure.
    std::unique_ptr<char, decltype(&std::free)> text(JsonObj2String(kHeaderFields, &header), &std::free);
    return text == nullptr ? std::string() : std::string(text.get());
}

bool ReadDiscoveryHeader(const char *text, DiscoveryHeader &header) {
    header = DiscoveryHeader{};
    return JsonString2Obj(kHeaderFields, text, &header) == 0;
}

bool ReadAnnouncement(const char *text, Announcement &read) {
    DeviceAnnouncement announcement{};
    if (JsonString2Obj(kAnnouncementFields, text, &announcement) != 0) return false;
    // The full received texts are kept before CopyText fills the narrower record fields. The
    // admission checks therefore see an over-long MAC or address as received, not after it has
    // been cut.
    read.mac = announcement.Wired_MacAddr;
    read.address = announcement.Wired_IpAddr;
    DeviceInfo &info = read.info;
    info = DeviceInfo{};
    CopyText(info.Wifi_SSID, announcement.Wifi_SSID);
    CopyText(info.Wired_IpAddr, announcement.Wired_IpAddr);
    CopyText(info.Device_Type, announcement.Device_Type);
    CopyText(info.Device_Ver, announcement.Device_Ver);
    CopyText(info.Wired_MacAddr, announcement.Wired_MacAddr);
    // A negative RunTime wraps in this cast; for example, -1 becomes 4294967295.
    info.RunTime = static_cast<uint32_t>(announcement.RunTime);
    return true;
}

} // namespace korvel
