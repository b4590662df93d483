// The saves of the three stores. A save that failed (a full disk) leaves its
// store marked unsaved; the next save of any store and the stop write it
// again, so a change held in memory reaches the disk once there is room.
#include "core/stores.h"

namespace korvel {

int Stores::SaveDevices() {
    int result = WriteDevices();
    RetryUnsaved(&device_file_);
    return result;
}

int Stores::SaveGroups() {
    int result = WriteGroups();
    RetryUnsaved(&group_file_);
    return result;
}

int Stores::SaveAccounts() {
    int result = WriteAccounts();
    RetryUnsaved(&account_file_);
    return result;
}

void Stores::SaveAtStop() {
    WriteDevices();
    WriteGroups();
    if (account_file_.Unsaved()) WriteAccounts();
}

void Stores::RetryUnsaved(const StoreFile *done) {
    if (done != &device_file_ && device_file_.Unsaved()) WriteDevices();
    if (done != &group_file_ && group_file_.Unsaved()) WriteGroups();
    if (done != &account_file_ && account_file_.Unsaved()) WriteAccounts();
}

} // namespace korvel
