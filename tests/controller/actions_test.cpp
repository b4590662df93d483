// The main window's actions: the checks before a single-device window opens,
// the context menu, batch, delete, search, user windows, the about box, log
// out, exit, Escape, and the ordinary user's reduced window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "app/about_dlg.h"
#include "app/qm_dlg.h"
#include "common/cp936.h"
#include "controller_fixture.h"
#include "korvel.h"
#include "korvel_version.h"

namespace talvo::testing {
namespace {

// Fixture whose StartWithFleet builds a store of two simulated receivers that answer and one
// device that nothing answers for, then logs in and waits. Tests that need no devices call
// StartLibrary and LogIn themselves.
class ActionsTest : public ControllerTest {
protected:
    // Two receivers online, one device offline.
    void StartWithFleet() {
        // GenerateFleet yields two receivers here, so devices[0] and devices[1] exist.
        // AddReceivers returns their store entries, which are later written together with the
        // offline one.
        std::vector<StoredDevice> devices = AddReceivers(talvo_sim::GenerateFleet(2, "mixed", "127.11.0.1"));
        online_a_ = devices[0].mac;
        online_b_ = devices[1].mac;
        // No simulated receiver serves this MAC or address, so the library can know it only from
        // the store and it stays offline.
        StoredDevice away;
        away.mac = offline_ = "02:54:56:00:0F:01";
        away.ip = "127.11.0.9";
        devices.push_back(away);
        // The store must be written before StartLibrary so that the library loads all three
        // devices when it starts.
        WriteDevices(devices);
        StartLibrary();
        LogIn();
        // Only the two served receivers are awaited; offline_ never comes online, so waiting on it
        // would time out.
        WaitForOnline({online_a_, online_b_});
    }

    // MACs are kept as strings; comparisons with the window convert them to QByteArray.
    std::string online_a_, online_b_, offline_;
};

// The notices follow the window's checks in order: nothing ticked, more than one ticked, offline,
// then the login to the device. Only a single ticked online device that the library logged into
// opens a window.
TEST_F(ActionsTest, SingleDeviceWindowsOpenOnlyForOneTickedOnlineDeviceTheLibraryLoggedInTo) {
    StartWithFleet();
    auto window = OpenMainWindow();
    // The login to online_b_ answers with status 500, so that device is online yet gives the
    // connection-failure notice.
    Fleet().InjectFault(online_b_, "login", talvo_sim::Fault(talvo_sim::FaultType::Status, 500));
    struct Case {
        std::vector<std::string> ticked;
        const char *notice; // nullptr: the window opens
    };
    // The case {online_a_, offline_} expects the count notice rather than the offline one, so the
    // count is checked before the online state.
    const Case cases[] = {
        {{}, "没有选中设备！"},
        {{online_a_, offline_}, "只能操作一个设备！"},
        {{offline_}, "设备不在线！"},
        {{online_b_}, "连接设备失败！"},
        {{online_a_}, nullptr},
    };
    // Each pair is a button's label and the window name that the opener records for it.
    const std::pair<const char *, const char *> buttons[] = {{"查看设备状态", "status"}, {"设备配置", "configuration"}};
    for (const auto &[button, opened] : buttons) {
        for (const Case &c : cases) {
            // Clearing the prompts before each click lets each comparison see only that click's
            // notice.
            prompts_.Clear();
            // The count taken before the click lets a refused case prove that no window opened.
            const std::size_t opened_before = windows_.Opened().size();
            TickOnly(*window, c.ticked);
            FindButton(window.get(), QString::fromUtf8(button))->click();
            if (c.notice) {
                EXPECT_EQ(prompts_.Texts(), QStringList{QString::fromUtf8(c.notice)}) << button;
                EXPECT_EQ(windows_.Opened().size(), opened_before) << button << " " << c.notice;
            } else {
                EXPECT_TRUE(prompts_.Texts().isEmpty());
                ASSERT_EQ(windows_.Opened().size(), opened_before + 1);
                EXPECT_EQ(windows_.Opened().back().window, QString::fromUtf8(opened));
                EXPECT_EQ(windows_.Opened().back().mac, QByteArray::fromStdString(online_a_));
                // A successful open also makes that device the main window's current device.
                EXPECT_EQ(window->CurrentDeviceMac(), QByteArray::fromStdString(online_a_));
            }
        }
    }
    // With no rows at all.
    for (int row = window->DeviceList().rowCount() - 1; row >= 0; --row) window->DeviceList().RemoveDevice(row);
    // The rows were removed from the last to the first so the indices stay valid. An empty list
    // gives the same notice as a list with nothing ticked.
    prompts_.Clear();
    FindButton(window.get(), QStringLiteral("查看设备状态"))->click();
    EXPECT_EQ(prompts_.Texts(), QStringList{QStringLiteral("没有选中设备！")});
}

// ListMenu(row) builds the menu for the row under the click; -1 stands for a click that is not on
// a row.
TEST_F(ActionsTest, ContextMenuOpensForTheRowUnderTheClickOrElseAsTheButtons) {
    StartWithFleet();
    auto window = OpenMainWindow();
    const int row_b = window->DeviceList().FindMac(QByteArray::fromStdString(online_b_));
    std::unique_ptr<QMenu> menu = window->ListMenu(row_b);
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction *action : menu->actions()) entries << action->text();
    EXPECT_EQ(entries, (QStringList{QStringLiteral("查看设备状态"), QStringLiteral("设备配置"), QStringLiteral("批量操作"),
                                    QStringLiteral("移动到分组")}));

    // online_a_ is ticked, yet the menu built for row_b opens the configuration window for
    // online_b_.
    TickOnly(*window, {online_a_}); // the row under the click wins over the ticks
    // Entry 1 is the configuration entry, as the order checked above shows.
    menu->actions().at(1)->trigger();
    ASSERT_EQ(windows_.Windows(), QStringList{QStringLiteral("configuration")});
    EXPECT_EQ(windows_.Opened().back().mac, QByteArray::fromStdString(online_b_));

    // Off a row the menu falls back to the ticked row, exactly as the buttons do.
    menu = window->ListMenu(-1); // not on a row: the ticked row, as the button
    menu->actions().at(0)->trigger();
    EXPECT_EQ(windows_.Opened().back().window, QStringLiteral("status"));
    EXPECT_EQ(windows_.Opened().back().mac, QByteArray::fromStdString(online_a_));
}

TEST_F(ActionsTest, BatchOpensForTickedDevicesThatAreKnownAndNotOffline) {
    StartWithFleet();
    auto window = OpenMainWindow();
    // Nothing is cleared between these two clicks, so both notices are collected: one for nothing
    // ticked and one for a ticked offline device.
    TickOnly(*window, {});
    FindButton(window.get(), QStringLiteral("批量操作"))->click();
    TickOnly(*window, {online_a_, offline_});
    FindButton(window.get(), QStringLiteral("批量操作"))->click();
    EXPECT_EQ(prompts_.Texts(),
              (QStringList{QStringLiteral("没有选中设备！"), QStringLiteral("设备不在线，不允许批量操作！")}));
    EXPECT_TRUE(windows_.Opened().empty());

    prompts_.Clear();
    TickOnly(*window, {online_a_, online_b_});
    // on_open runs while the batch window opens. It checks that the owner hands over the ticked
    // MACs in list order.
    windows_.on_open = [&](CQMDlg &owner) {
        EXPECT_EQ(owner.TickedMacs(), (QList<QByteArray>{QByteArray::fromStdString(online_a_),
                                                         QByteArray::fromStdString(online_b_)}));
    };
    FindButton(window.get(), QStringLiteral("批量操作"))->click();
    EXPECT_EQ(windows_.Windows(), QStringList{QStringLiteral("batch")});
    EXPECT_TRUE(prompts_.Texts().isEmpty());

    // The device is removed only from the library, so its row stays. Batch then gives the
    // not-found notice, which shows that it checks the library and not only the list.
    ASSERT_EQ(ZR_QM_DelDevice(online_b_.c_str()), 0); // gone from the library, still listed
    FindButton(window.get(), QStringLiteral("批量操作"))->click();
    EXPECT_EQ(prompts_.Texts(), QStringList{QStringLiteral("设备不存在！")});
}

TEST_F(ActionsTest, DeleteAsksFirstAndRemovesTheTickedDevicesFromListAndLibrary) {
    // Devices that no receiver answers are enough here, because deleting does not contact them.
    WriteDevices(UnreachableDevices(3));
    StartLibrary();
    LogIn();
    auto window = OpenMainWindow();
    QPushButton *remove = FindButton(window.get(), QStringLiteral("删除设备"));
    // The MACs are read before deleting, since the rows shift once some are removed.
    const QByteArray first = window->DeviceList().Mac(0), last = window->DeviceList().Mac(2);
    window->DeviceList().SetTicked(0, true);
    window->DeviceList().SetTicked(2, true);

    // Answer(false) declines the next question, so nothing is removed and exactly one yes/no
    // confirmation is shown.
    prompts_.Answer(false);
    remove->click();
    ASSERT_EQ(prompts_.Shown().size(), 1u);
    EXPECT_EQ(prompts_.Shown()[0].kind, PromptKind::ConfirmYesNo);
    EXPECT_EQ(prompts_.Shown()[0].text, QStringLiteral("请再次确认是否进行此操作？"));
    EXPECT_EQ(window->DeviceList().rowCount(), 3);

    prompts_.Clear();
    // This time the question is accepted and the two ticked rows go, leaving one row.
    remove->click();
    EXPECT_EQ(prompts_.Texts(), QStringList{QStringLiteral("请再次确认是否进行此操作？")});
    EXPECT_EQ(window->DeviceList().rowCount(), 1);
    // The rows box shows the new row count.
    EXPECT_EQ(window->findChild<QLineEdit *>(QStringLiteral("rows"))->text(), QStringLiteral("1"));
    DeviceInfo info{};
    EXPECT_EQ(ZR_QM_GetDeviceInfo(first.constData(), &info), ZR_QM_ERR_DEV_NOT_FOUND);
    EXPECT_EQ(ZR_QM_GetDeviceInfo(last.constData(), &info), ZR_QM_ERR_DEV_NOT_FOUND);
    // The store file is rewritten without the removed device.
    EXPECT_EQ(cwd_.Read("DevsInfo.ini").find(first.toStdString()), std::string::npos);

    prompts_.Clear();
    // The confirmation comes before the nothing-ticked check, so both prompts appear.
    remove->click(); // nothing ticked
    EXPECT_EQ(prompts_.Texts(),
              (QStringList{QStringLiteral("请再次确认是否进行此操作？"), QStringLiteral("没有选中设备！")}));
    EXPECT_EQ(window->DeviceList().rowCount(), 1);
}

TEST_F(ActionsTest, SearchSendsTwiceOpensTheResultsAndClearsTheSearchListAfter) {
    StartWithFleet();
    auto window = OpenMainWindow();
    // The newcomer is a receiver that is not in the store, with its own MAC, so a search has
    // exactly one device to find.
    talvo_sim::ReceiverConfig newcomer = talvo_sim::GenerateFleet(1, "TALVO_TX", "127.11.1.1")[0];
    newcomer.mac = "02:54:56:00:0E:01";
    Fleet().Add(newcomer);
    int found_while_open = 0;
    // While the search window is open, this waits until the library's search list holds entries.
    // ZR_QM_GetSearchDeviceList returns the count, and its array is freed only when the count is
    // above zero.
    windows_.on_open = [&](CQMDlg &) {
        WaitFor([&] {
            DeviceInfo *found = nullptr;
            found_while_open = ZR_QM_GetSearchDeviceList(&found);
            if (found_while_open > 0) std::free(found);
            return found_while_open > 0;
        });
    };
    // The datagrams already sent are skipped, so only those sent by this click are counted.
    const std::size_t datagrams_before = Fleet().Datagrams().size();
    FindButton(window.get(), QStringLiteral("搜索新设备"))->click();
    EXPECT_EQ(windows_.Windows(), QStringList{QStringLiteral("search")});
    EXPECT_EQ(found_while_open, 1); // the managed receivers do not enter the search list
    DeviceInfo *left = nullptr;
    // After the window closes, the search list is empty again.
    EXPECT_EQ(ZR_QM_GetSearchDeviceList(&left), 0);
    // Counts the new datagrams that carry the search request; the click must send exactly two of
    // them.
    EXPECT_TRUE(WaitFor([&] {
        int searches = 0;
        const auto datagrams = Fleet().Datagrams();
        for (std::size_t i = datagrams_before; i < datagrams.size(); ++i)
            searches += datagrams[i].text.find("\"SearchDevice\"") != std::string::npos;
        return searches == 2;
    }));
    EXPECT_TRUE(prompts_.Texts().isEmpty());
}

TEST_F(ActionsTest, UserButtonOpensAdministrationForTheSuperAdministratorAndPasswordChangeForOthers) {
    StartLibrary();
    // The default admin login is the super administrator, as the log-out test reads back. The two
    // added users get the password window instead of user administration.
    ASSERT_EQ(ZR_QM_AddUser("manager", "manager123", ZR_QM_USER_ADMIN), 0);
    ASSERT_EQ(ZR_QM_AddUser("viewer", "viewer123", ZR_QM_USER_ORDINARY), 0);
    const std::pair<const char *, const char *> users[] = {
        {"admin", "pelun"}, {"manager", "manager123"}, {"viewer", "viewer123"}};
    for (const auto &[user, password] : users) {
        LogIn(user, password);
        auto window = OpenMainWindow();
        FindButton(window.get(), QStringLiteral("用户管理"))->click();
        // Logging out at the end of each round lets the next LogIn start clean.
        ASSERT_EQ(ZR_QM_Logout(), 0);
    }
    EXPECT_EQ(windows_.Windows(),
              (QStringList{QStringLiteral("users"), QStringLiteral("password"), QStringLiteral("password")}));
}

// The about entry is the window's own context menu (a right click beside
// the list and the tree) and F1, for every operator; on Windows also the
// system menu.
TEST_F(ActionsTest, AboutEntryAndF1OpenTheAboutBoxForEveryOperator) {
    StartLibrary();
    ASSERT_EQ(ZR_QM_AddUser("viewer", "viewer123", ZR_QM_USER_ORDINARY), 0);
    // Both an administrator and an ordinary user must reach the about box.
    for (const auto &[user, password] : {std::pair{"admin", "pelun"}, std::pair{"viewer", "viewer123"}}) {
        SCOPED_TRACE(user);
        LogIn(user, password);
        auto window = OpenMainWindow();
        window->show();
        window->activateWindow();
        // F1 reaches the window only while it is active, so the test waits for that.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        EXPECT_EQ(window->AboutAction()->text(), QStringLiteral("TALVO controller(&A)..."));
        const qsizetype opened = windows_.Windows().size();
        QTest::keyClick(window.get(), Qt::Key_F1); // while the window is active, before the menu takes the focus
        QStringList entries; // of the menu a right click on a label of the window brings up
        // The context menu blocks inside sendEvent until it closes. This timer checks every 10 ms
        // for the open popup, records its entries, triggers the first and closes the menu, which
        // lets sendEvent return.
        auto *watch = new QTimer(window.get());
        QObject::connect(watch, &QTimer::timeout, [&, watch] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            watch->stop();
            for (QAction *entry : menu->actions()) entries << entry->text();
            menu->actions().first()->trigger();
            menu->close();
        });
        watch->start(10);
        // A right click at (1, 1) on the window's first label brings up the window's own menu and
        // not the list's.
        QLabel *label = window->findChild<QLabel *>();
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(1, 1), label->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(label, &click);
        EXPECT_EQ(entries, QStringList{QStringLiteral("TALVO controller(&A)...")});
        // Two about windows: one from F1 and one from the menu entry.
        EXPECT_EQ(windows_.Windows().mid(opened), QStringList(2, QStringLiteral("about")));
        ASSERT_EQ(ZR_QM_Logout(), 0);
    }
}

TEST_F(ActionsTest, AboutBoxNamesTheProgramItsVersionAsTheMainWindowShowsItAndTheLibrarysVersion) {
    StartLibrary();
    LogIn();
    auto window = OpenMainWindow();
    QString shown_version;
    // Picks the main window's label that starts with the version prefix.
    for (const QLabel *label : window->findChildren<QLabel *>())
        if (label->text().startsWith(QStringLiteral("版本："))) shown_version = label->text();
    EXPECT_EQ(shown_version, QStringLiteral("版本：1.3.4"));

    // With no opener set, the action builds a real CAboutDlg, which WhenModal then inspects and
    // closes.
    SetWindowOpener(nullptr);
    bool seen = false;
    WhenModal<CAboutDlg>([&](CAboutDlg &about) {
        seen = true;
        EXPECT_EQ(about.parentWidget(), window.get());
        EXPECT_EQ(about.windowTitle(), QStringLiteral("关于 TALVO controller"));
        // The version line must equal the main window's label text. The library line joins the
        // prefix with the KORVEL_VERSION macro.
        EXPECT_EQ(about.Lines(), (QStringList{QStringLiteral("TALVO controller"), shown_version,
                                              QStringLiteral("KORVEL 库版本：" KORVEL_VERSION)}));
        FindButton(&about, QStringLiteral("确定"))->click();
    });
    window->AboutAction()->trigger();
    EXPECT_TRUE(seen);
    // Once OK is clicked the about box no longer exists under the window.
    EXPECT_TRUE(window->findChildren<CAboutDlg *>().isEmpty());
}

TEST_F(ActionsTest, ManualAddOpensItsWindow) {
    StartLibrary();
    LogIn();
    auto window = OpenMainWindow();
    FindButton(window.get(), QStringLiteral("手动添加设备"))->click();
    EXPECT_EQ(windows_.Windows(), QStringList{QStringLiteral("add")});
}

TEST_F(ActionsTest, LogOutAsksAndReturnsWithOkOrTellsWhenTheLibraryRefuses) {
    StartLibrary();
    LogIn();
    auto window = OpenMainWindow();
    window->show();
    QPushButton *log_out = FindButton(window.get(), QStringLiteral("注销"));
    EXPECT_FALSE(log_out->isHidden());

    // After the declined question the window stays and the super administrator is still logged in.
    prompts_.Answer(false);
    log_out->click();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(ZR_QM_GetCurUserType(), ZR_QM_USER_SUPER_ADMIN);

    // The library is logged out directly, so the window's own log-out call fails. The accepted
    // question is then followed by the failure notice, and the window stays open.
    ASSERT_EQ(ZR_QM_Logout(), 0); // behind the window's back: the library refuses
    log_out->click();
    // The prompts were not cleared, so all three appear: the declined question, the accepted
    // question and the failure notice.
    EXPECT_EQ(prompts_.Texts(), (QStringList{QStringLiteral("确认要注销用户吗?"), QStringLiteral("确认要注销用户吗?"),
                                             QStringLiteral("注销失败！")}));
    EXPECT_TRUE(window->isVisible());

    // After logging in again, an accepted log out hides the window with Accepted, stops the state
    // timer and ends the session.
    LogIn();
    prompts_.Clear();
    log_out->click();
    EXPECT_EQ(prompts_.Shown().at(0).kind, PromptKind::ConfirmOkCancel);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_FALSE(window->StateTimer().isActive());
    EXPECT_EQ(ZR_QM_GetCurUserType(), ZR_QM_ERR_NOT_LOGGED_IN);
}

TEST_F(ActionsTest, ExitAsksThenLogsOutAndEndsTheLoginWindowToo) {
    StartLibrary();
    LogIn();
    // The login dialog is the main window's parent. Exiting must finish it too, which the finished
    // signal records.
    QDialog login;
    bool login_ended = false;
    QObject::connect(&login, &QDialog::finished, [&] { login_ended = true; });
    CQMDlg window(&login);
    window.show();

    // A declined exit keeps the window, its display timer and the login dialog.
    prompts_.Answer(false);
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.DisplayTimer().isActive());
    EXPECT_FALSE(login_ended);

    // The accepted exit hides the window, finishes the login dialog, stops both timers and logs
    // out.
    window.close();
    EXPECT_EQ(prompts_.Texts(), (QStringList{QStringLiteral("确认要退出吗?"), QStringLiteral("确认要退出吗?")}));
    EXPECT_EQ(prompts_.Shown().at(0).kind, PromptKind::ConfirmOkCancel);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(login_ended);
    EXPECT_FALSE(window.StateTimer().isActive());
    EXPECT_FALSE(window.DisplayTimer().isActive());
    EXPECT_EQ(ZR_QM_GetCurUserType(), ZR_QM_ERR_NOT_LOGGED_IN);
}

// Unlike the log-out button, Escape asks nothing and ends with Rejected, but it still logs out.
TEST_F(ActionsTest, EscapeLogsOutAndClosesWithoutAQuestion) {
    StartLibrary();
    LogIn();
    auto window = OpenMainWindow();
    window->show();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Rejected);
    EXPECT_TRUE(prompts_.Texts().isEmpty());
    EXPECT_EQ(ZR_QM_GetCurUserType(), ZR_QM_ERR_NOT_LOGGED_IN);
}

TEST_F(ActionsTest, EnterRunsNoButton) {
    StartLibrary();
    LogIn();
    auto window = OpenMainWindow();
    window->show();
    // Return must not press a default button: no window, prompt or closing follows.
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(prompts_.Texts().isEmpty());
    EXPECT_TRUE(windows_.Opened().empty());
}

TEST_F(ActionsTest, AnOrdinaryUserSeesNeitherTheChangingButtonsNorContextMenus) {
    WriteDevices(UnreachableDevices(1));
    // StartAsOrdinaryUser logs in as an ordinary user, so only the buttons that change nothing
    // stay visible.
    StartAsOrdinaryUser();
    auto window = OpenMainWindow();
    window->show();
    for (const char *hidden : {"设备配置", "批量操作", "手动添加设备", "删除设备", "搜索新设备"})
        EXPECT_FALSE(FindButton(window.get(), QString::fromUtf8(hidden))->isVisible()) << hidden;
    for (const char *shown : {"刷新", "用户管理", "查看设备状态", "注销"})
        EXPECT_TRUE(FindButton(window.get(), QString::fromUtf8(shown))->isVisible()) << shown;
    // For an ordinary user ListMenu gives no menu, whether the click is on a row or off one.
    EXPECT_EQ(window->ListMenu(0), nullptr);
    EXPECT_EQ(window->ListMenu(-1), nullptr);
}

} // namespace
} // namespace talvo::testing
