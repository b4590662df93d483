#include "app/qm_app.h"

#include "app/command_line.h"
#include "app/login_dlg.h"
#include "common/open_file_limit.h"
#include "common/prompt.h"
#include "korvel.h"
#include "res/state_icons.h"
#include "store_owner/store_owner.h"

namespace talvo {

CQMApp::CQMApp(int &argc, char **argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("TALVO controller"));
    setWindowIcon(ProgramIcon());
}

int CQMApp::Run() {
    if (std::optional<int> status = AnswerCommandLine(arguments())) return *status;
    RaiseOpenFileLimit();
    // The library would rewrite the store files the service works on.
    if (std::optional<StoreOwner> owner = FindStoreOwner(".")) {
        Notice(nullptr, ServiceOwnsFolderText(*owner));
        return 1;
    }
    ZR_QM_Init(); // a failed start shows at log-in, which the library then refuses
    {
        CLoginDlg login;
        login.exec();
    }
    ZR_QM_DeInit();
    return 0;
}

QString ServiceOwnsFolderText(const StoreOwner &owner) {
    QString text = QStringLiteral("此文件夹的设备数据由 talvod 服务管理（进程 %1），本程序不能同时使用。").arg(owner.pid);
    if (!owner.api_url.empty()) {
        text += QStringLiteral("请通过该服务操作：%1").arg(QString::fromStdString(owner.api_url));
    }
    return text;
}

} // namespace talvo
