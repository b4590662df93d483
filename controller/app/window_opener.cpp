/*
 * Gives each child window of the main window its default opening: each method builds the dialog on
 * the stack with the main window as parent and runs exec. Each call therefore returns only when
 * that window closes, and the window is destroyed there. Windows() returns the installed opener
 * when one is set, and otherwise a function-local default instance.
 */
#include "app/window_opener.h"

#include "app/about_dlg.h"
#include "app/add_device_dlg.h"
#include "app/dev_status_dlg.h"
#include "app/qm_dlg.h"
#include "app/search_device_list_dlg.h"
#include "app/user_administration_dlg.h"
#include "app/user_pwd_modify_dlg.h"
#include "batch/dev_batch_operate_dlg.h"
#include "config/dev_cfg_dlg.h"

namespace talvo {

void WindowOpener::DeviceStatus(CQMDlg &owner) {
    CDevStatusDlg window(&owner);
    window.exec();
}

void WindowOpener::DeviceConfiguration(CQMDlg &owner) {
    CDevCfgDlg window(&owner);
    window.exec();
}

void WindowOpener::Batch(CQMDlg &owner) {
    CDevBatchOperateDlg window(&owner);
    window.exec();
}

void WindowOpener::ManualAdd(CQMDlg &owner) {
    CAddDeviceDlg window(&owner);
    window.exec();
}

void WindowOpener::SearchResults(CQMDlg &owner) {
    CSearchDeviceListDlg window(&owner);
    window.exec();
}

void WindowOpener::UserAdministration(CQMDlg &owner) {
    // The main window is passed twice, as the Qt parent and as the main pointer the dialog keeps.
    CUserAdministrationDlg window(&owner, &owner);
    window.exec();
}

void WindowOpener::ChangeOwnPassword(CQMDlg &owner) {
    CUserPwdModifyDlg window(&owner, &owner);
    window.exec();
}

void WindowOpener::About(CQMDlg &owner) {
    CAboutDlg window(&owner);
    window.exec();
}

namespace {

WindowOpener *&Installed() {
    static WindowOpener *opener = nullptr;
    return opener;
}

} // namespace

WindowOpener &Windows() {
    static WindowOpener program;
    // An installed opener takes precedence; once it is reset to null, the built-in instance is
    // returned again.
    return Installed() ? *Installed() : program;
}

void SetWindowOpener(WindowOpener *opener) { Installed() = opener; }

} // namespace talvo
