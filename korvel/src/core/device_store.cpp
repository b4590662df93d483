// The device store: the operate credentials, a count and one object per
// managed device in registry order.
#include <new>
#include <vector>

#include "core/digest.h"
#include "core/json_schema.h"
#include "core/log.h"
#include "core/stores.h"
#include "core/text.h"

// Log lines from this file appear under this unit name.
#define KORVEL_LOG_UNIT "TALVOMgr"

namespace korvel {
namespace {

constexpr char kDefaultOperateUser[] = "TALVO";
constexpr char kDefaultOperatePassword[] = "WQZNE847";

// The scalar part of the device store, read alone in the first pass. DevOperatePwdMd5 has 33
// bytes, for 32 hex digits and a zero byte.
struct DeviceStoreHead {
    char DevOperateUserName[32];
    char DevOperatePwdMd5[33];
    // The number of entries the file claims; the second pass trusts it only up to
    // StoreFile::PlausibleCount.
    int32_t Dev_Num;
};
using DeviceStoreImage = StoreImage<DeviceStoreHead, DeviceInfo>;

using namespace schema;

// Every field is optional, but Wired_MacAddr is the key that LoadDevices hands to
// ReadStoreEntries: an entry without it is skipped and counted as missing.
const JsonFieldDesc kDeviceFields[] = {
    JM_TEXT(DeviceInfo, Wifi_SSID, "Wifi_SSID", JSONMAP_OPTIONAL),
    JM_TEXT(DeviceInfo, Wired_IpAddr, "Wired_IpAddr", JSONMAP_OPTIONAL),
    JM_TEXT(DeviceInfo, Device_Type, "Device_Type", JSONMAP_OPTIONAL),
    JM_TEXT(DeviceInfo, Device_Ver, "Device_Ver", JSONMAP_OPTIONAL),
    JM_TEXT(DeviceInfo, Wired_MacAddr, "Wired_MacAddr", JSONMAP_OPTIONAL),
    JM_TEXT(DeviceInfo, Device_UserName, "Device_UserName", JSONMAP_OPTIONAL),
    JM_TEXT(DeviceInfo, Device_PwdMd5, "Device_PwdMd5", JSONMAP_OPTIONAL),
    JM_TEXT(DeviceInfo, Device_Alias, "Device_Alias", JSONMAP_OPTIONAL),
    JM_TEXT(DeviceInfo, Device_Group, "Device_Group", JSONMAP_OPTIONAL),
    JM_END,
};

// With count 0 the table has only the head fields, which the first pass reads and an empty
// registry writes. From count 1 up it adds a "Devices" array sized for count.
auto DeviceStoreTable(size_t count) {
    const std::array<JsonFieldDesc, 3> head = {
        JM_TEXT(DeviceStoreHead, DevOperateUserName, "DevOperateUserName", JSONMAP_OPTIONAL),
        JM_TEXT(DeviceStoreHead, DevOperatePwdMd5, "DevOperatePwdMd5", JSONMAP_OPTIONAL),
        JM_INT(DeviceStoreHead, Dev_Num, "Dev_Num", JSONMAP_OPTIONAL),
    };
    return StoreTable(head, DeviceStoreImage::ArrayField("Devices", kDeviceFields, count), count);
}

} // namespace

int Stores::LoadDevices() {
    DeviceStoreHead head{};
    // The file is absent or not JSON. An existing bad file is marked by ReadStoreHead, so the save
    // below first keeps a copy of it. The default credentials are then written, and 0 is returned
    // because a fresh start is not a failure.
    if (!ReadStoreHead(device_file_, DeviceStoreTable(0).data(), &head)) {
        char digest[kDigestSize];
        TextDigest(kDefaultOperatePassword, digest);
        managed_.SetOperate(kDefaultOperateUser, digest);
        SaveDevices();
        return 0;
    }
    managed_.SetOperate(head.DevOperateUserName, head.DevOperatePwdMd5);
    // A count of zero or less means there are no devices, so the second pass is skipped.
    if (head.Dev_Num < 1) return 0;

    EntriesRead read = ReadStoreEntries<DeviceStoreHead>(
        device_file_, head.Dev_Num, &DeviceInfo::Wired_MacAddr, DeviceStoreTable,
        [this](const DeviceStoreHead &whole) { managed_.SetOperate(whole.DevOperateUserName, whole.DevOperatePwdMd5); },
        [this](DeviceInfo &record) {
            // A negative result from Admit marks the file, and the first such result becomes
            // read.result.
            int admitted = managed_.Admit(record);
            if (admitted < 0) KLOG("[%s]:[%d] add device to list failed.");
            return admitted;
        });
    // A read failure or refusal comes first. Otherwise missing entries give -1: a head counting 5
    // with 3 keyed entries leaves missing at 2, so -1.
    return read.result != 0 ? read.result : read.missing > 0 ? -1 : 0;
}

int Stores::WriteDevices() {
    return device_file_.Save([this](const char *name) {
        std::vector<DeviceInfo> devices;
        try {
            // A failed allocation returns -1, which Save records as unsaved, so the write is
            // retried later.
            devices = managed_.Snapshots();
        } catch (const std::bad_alloc &) {
            KLOG("[%s]:[%d] get all device infomation failed.");
            return -1;
        }
        OperateCredentials operate = managed_.Operate();
        DeviceStoreHead head{};
        CopyText(head.DevOperateUserName, operate.user);
        CopyText(head.DevOperatePwdMd5, operate.password_md5);
        // Dev_Num comes from the snapshot itself, so the written count always matches the written
        // array.
        head.Dev_Num = static_cast<int32_t>(devices.size());
        return WriteStoreImage(name, head, devices, DeviceStoreTable);
    });
}

} // namespace korvel
