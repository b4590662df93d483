#include "net/discovery.h"

#include <string>

#include "core/log.h"
#include "core/manager.h"
#include "core/text.h"
#include "device/models.h"
#include "net/discovery_messages.h"
#include "net/multicast_channel.h"

#define KORVEL_LOG_UNIT "TALVOMgr"

namespace korvel {
namespace {

using MessageHandler = void (*)(Manager &, const char *);

struct MessageRoute {
    const char *name;
    MessageHandler handler; // null: a manager's request, nothing to do
};

// Names compare without regard to letter case.
const MessageRoute kRoutes[] = {
    {"SearchDevice", nullptr},
    {"SearchDeviceAck", OnSearchDeviceAck},
    {"DeviceOnline", OnDeviceOnline},
    {"UpdateDeviceInfo", nullptr},
    {"UpdateDeviceInfoAck", OnUpdateDeviceInfoAck},
};

bool FromThisMakerAndProduct(const DiscoveryHeader &header) {
    return Equals(header.Odm_Name, kOdmName) && Equals(header.Product_Id, kProductId);
}

// The announcement in `text` as a record; false (logged) when it does not
// convert or its identity or address is malformed. The MAC address is the
// receiver's identity: one without it, or in another form than receivers
// write it, could never be told apart from the next. The address becomes
// part of the URLs of the device's requests: it must name one IPv4 host.
// A search answer or announcement without an address is taken (it changes no
// device's address).
bool TakeAnnouncement(const char *text, DeviceInfo &info) {
    Announcement announcement;
    if (!ReadAnnouncement(text, announcement)) {
        KLOG("[%s]:[%d] JsonString2Obj failed, not json string or search device json cmd ack struct changed!");
        return false;
    }
    if (announcement.mac.empty()) {
        KLOG("[%s]:[%d] announcement without mac address dropped.");
        return false;
    }
    if (!IsMacAddress(announcement.mac.c_str())) {
        KLOG("[%s]:[%d] announcement with a malformed mac address dropped: \"%s\".\n", announcement.mac.c_str());
        return false;
    }
    if (!announcement.address.empty() && !IsUnicastAddress(announcement.address.c_str())) {
        KLOG("[%s]:[%d] announcement with an address that is no unicast ipv4 address dropped: \"%s\".\n",
             announcement.address.c_str());
        return false;
    }
    info = announcement.info;
    return true;
}

// "DeviceOnline" and "UpdateDeviceInfoAck": only managed receivers count.
void RefreshManagedDevice(Manager &manager, const char *text) {
    DeviceInfo info;
    if (!TakeAnnouncement(text, info)) return;
    if (manager.Managed().Find(info.Wired_MacAddr) == nullptr) return;
    int result = manager.Managed().UpdateByMac(info.Wired_MacAddr, info);
    if (result > 0) {
        manager.Store().SaveDevices();
    } else if (result < 0) {
        KLOG("[%s]:[%d] add device failed.");
    }
}

} // namespace

int SendDiscoveryRequest(Manager &manager, const char *name) {
    MulticastState &multicast = manager.Channel();
    MulticastHold hold(multicast.serial);
    if (CheckAndCreateMulticastSocket(manager, hold) != 0) {
        KLOG("[%s]:[%d] CheckAndCreateMulticastSocket failed.");
        return -1;
    }
    std::string text = DiscoveryRequestText(name);
    if (text.empty()) {
        KLOG("[%s]:[%d] search device cmd ack struct to json string failed.");
        return -1;
    }
    if (multicast.channel.Send(text.data(), text.size()) == 0) return 0;
    if (multicast.ready) StopMulticastChannel(manager, hold); // the next request rebuilds it
    return -1;
}

void HandleMulticastMessage(Manager &manager, const char *text) {
    DiscoveryHeader header;
    if (!ReadDiscoveryHeader(text, header)) {
        KLOG("[%s]:[%d] JsonString2Obj failed, not json string or json string has no MsgName content!");
        return;
    }
    // Managers (device type "DeviceManagerSoftware") never get past this.
    if (!IsKnownModel(header.Device_Type)) return;
    if (!FromThisMakerAndProduct(header)) return;
    for (const MessageRoute &route : kRoutes) {
        if (!EqualsIgnoreCase(header.MsgName, route.name)) continue;
        if (route.handler != nullptr) route.handler(manager, text);
        return;
    }
    KLOG("[%s]:[%d]unkown json cmd!");
}

void OnSearchDeviceAck(Manager &manager, const char *text) {
    DeviceInfo info;
    if (!TakeAnnouncement(text, info)) return;
    const char *mac = info.Wired_MacAddr;
    if (manager.Managed().Find(mac) != nullptr || manager.Search().Find(mac) != nullptr) return;
    // Only this thread adds to the search list, so the bound holds exactly.
    if (manager.Search().Count() >= kMostSearchResults) {
        KLOG("[%s]:[%d] search list full (%zu receivers), answer of %s dropped.\n", kMostSearchResults, mac);
        return;
    }
    if (manager.Search().Admit(info) != 0) KLOG("[%s]:[%d] add device failed.");
}

void OnDeviceOnline(Manager &manager, const char *text) { RefreshManagedDevice(manager, text); }

void OnUpdateDeviceInfoAck(Manager &manager, const char *text) { RefreshManagedDevice(manager, text); }

} // namespace korvel
