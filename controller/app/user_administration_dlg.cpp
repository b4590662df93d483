/*
 * Lists the library's user accounts in a three-column table, with buttons to add, delete and
 * modify accounts and to change the device communication password. FillList reads every account
 * once, at construction. AppendRow stores each account's raw code page 936 name bytes in the name
 * cell under kNameRole, and NameOf reads them back, so later lookups compare the bytes the library
 * returned rather than the displayed text. AddAccount, ChangeType and OnDeleteUser call the
 * library first and change the table only after it reports success. The modify button opens a
 * password dialog for the super administrator and a general modify dialog for any other account.
 */
#include "app/user_administration_dlg.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdlib>

#include "app/modify_dev_operate_pwd_dlg.h"
#include "app/user_account_add_dlg.h"
#include "app/user_form.h"
#include "app/user_modify_dlg.h"
#include "app/user_pwd_modify_dlg.h"
#include "common/column_widths.h"
#include "common/cp936.h"
#include "common/list_lines.h"
#include "common/log.h"
#include "common/prompt.h"

namespace talvo {
namespace {

constexpr char kLogUnit[] = "UserAdministrationDlg";
// Item data role that holds the account's name exactly as the library gave it, so matching never
// depends on how FromCp936 displays it.
constexpr int kNameRole = Qt::UserRole;
// Compared with the stored raw name bytes in OnModifyUser to choose the password dialog.
constexpr char kSuperAdministrator[] = "admin";

// With auto-default off, a QDialog does not make this button the default when it gets focus, so
// Return does not press it.
QPushButton *Button(const char *text, QWidget *parent) {
    auto *button = new QPushButton(QString::fromUtf8(text), parent);
    button->setAutoDefault(false);
    return button;
}

} // namespace

// main_ is only passed on to CUserPwdModifyDlg when the super administrator row is modified.
CUserAdministrationDlg::CUserAdministrationDlg(QWidget *parent, CQMDlg *main) : QDialog(parent), main_(main) {
    setWindowTitle(QStringLiteral("用户管理"));
    resize(560, 420);
    BuildLayout();
    // The table is read from the library only here; afterwards AddAccount, ChangeType and
    // OnDeleteUser keep it in step without a reread.
    FillList();
    list_->setFocus();
}

void CUserAdministrationDlg::BuildLayout() {
    list_ = new QTreeWidget(this);
    list_->setColumnCount(kColumnCount);
    list_->setRootIsDecorated(false);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    ShowGridLines(*list_);
    list_->setHeaderLabels({QStringLiteral("用户名称"), QStringLiteral("用户类型"), QStringLiteral("用户密码")});
    list_->header()->setSectionsMovable(true);
    list_->header()->setDefaultAlignment(Qt::AlignCenter);
    list_->header()->setStretchLastSection(false);
    // Starting widths, in the same order as the header labels above.
    const int widths[kColumnCount] = {150, 180, 100};
    for (int column = 0; column < kColumnCount; ++column) list_->setColumnWidth(column, widths[column]);
    SizeColumnsOnFirstShow(*list_, {1.0 / 3, 1.0 / 3}); // the password column takes the rest

    auto *buttons = new QVBoxLayout;
    // Each entry pairs a button text with the handler its clicked signal connects to; the buttons
    // stack in this order.
    const std::pair<const char *, void (CUserAdministrationDlg::*)()> actions[] = {
        {"添加用户", &CUserAdministrationDlg::OnAddUser},
        {"删除用户", &CUserAdministrationDlg::OnDeleteUser},
        {"修改用户", &CUserAdministrationDlg::OnModifyUser},
        {"修改通讯密码", &CUserAdministrationDlg::OnDevicePassword},
    };
    for (const auto &[text, action] : actions) {
        QPushButton *button = Button(text, this);
        connect(button, &QPushButton::clicked, this, action);
        buttons->addWidget(button);
    }
    // The stretch below the last button keeps all four buttons packed at the top of the column.
    buttons->addStretch(1);
    auto *grid = new QGridLayout(this);
    grid->addWidget(list_, 0, 0);
    grid->addLayout(buttons, 0, 1);
}

void CUserAdministrationDlg::FillList() {
    UserAccount *accounts = nullptr;
    // The library allocates the array and returns the number of accounts; a negative value is an
    // error id.
    const int count = ZR_QM_GetAllUserAccountInfo(&accounts);
    if (count < 0) {
        TALVO_LOG("[%s]:[%d]ZR_QM_GetAllUserAccountInfo failed, error id :0x%x.\n", static_cast<unsigned>(count));
        return;
    }
    for (int i = 0; i < count; ++i) AppendRow(FieldBytes(accounts[i].User_Name), accounts[i].User_Type);
    // The array is freed only when at least one account came back; with a count of zero nothing is
    // freed.
    if (count > 0) std::free(accounts);
}

// A type outside the table (a store edited by hand) shows as an empty text.
void CUserAdministrationDlg::AppendRow(const QByteArray &name, int type) {
    // The password column always shows the same six-asterisk mask, never a stored password.
    auto *row = new QTreeWidgetItem(list_, {FromCp936(name), UserTypeName(type), QStringLiteral("******")});
    row->setData(kNameColumn, kNameRole, name);
    for (int column = 0; column < kColumnCount; ++column) row->setTextAlignment(column, Qt::AlignCenter);
}

QByteArray CUserAdministrationDlg::NameOf(const QTreeWidgetItem *row) {
    // A null row gives an empty name.
    return row ? row->data(kNameColumn, kNameRole).toByteArray() : QByteArray();
}

// Returns the first selected top-level row, or null when nothing is selected.
QTreeWidgetItem *CUserAdministrationDlg::SelectedRow() const {
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        if (list_->topLevelItem(i)->isSelected()) return list_->topLevelItem(i);
    return nullptr;
}

// Returns -1 when the type text has no id, the library's nonzero code when the add fails, and 0
// after the new row is appended.
int CUserAdministrationDlg::AddAccount(const QByteArray &name, const QByteArray &password, const QString &type_text) {
    const int type = GetUserTypeByStr(type_text);
    if (type < 0) {
        TALVO_LOG("[%s]:[%d]GetUserTypeByStr failed.\n");
        return -1;
    }
    const int result = ZR_QM_AddUser(name.constData(), password.constData(), type);
    if (result != 0) {
        TALVO_LOG("[%s]:[%d]ZR_QM_AddUser failed, error id :0x%x.\n", static_cast<unsigned>(result));
        return result;
    }
    AppendRow(name, type);
    return 0;
}

int CUserAdministrationDlg::ChangeType(const QByteArray &name, const QString &type_text) {
    const int type = GetUserTypeByStr(type_text);
    if (type < 0) {
        TALVO_LOG("[%s]:[%d]GetUserTypeByStr failed.\n");
        return -1;
    }
    const int result = ZR_QM_ModifyUserType(name.constData(), type);
    if (result != 0) {
        TALVO_LOG("[%s]:[%d]ZR_QM_ModifyUserType failed, error id :0x%x.\n", static_cast<unsigned>(result));
        return result;
    }
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        if (NameOf(list_->topLevelItem(i)) == name) list_->topLevelItem(i)->setText(kTypeColumn, UserTypeName(type));
    return 0;
}

void CUserAdministrationDlg::OnAddUser() {
    CUserAccountAddDlg window(this);
    window.exec();
}

// Deletes at once, without a question; the library keeps "admin".
void CUserAdministrationDlg::OnDeleteUser() {
    QTreeWidgetItem *row = SelectedRow();
    // Only the first 31 bytes of the name are sent; a 40-byte name goes out as its first 31 bytes.
    const QByteArray name = NameOf(row).left(31);
    const int result = ZR_QM_DelUser(name.constData());
    // Refusal for the super administrator is the only failure shown to the operator; any other
    // error is only logged.
    if (result == ZR_QM_ERR_SUPER_ADMIN) {
        Notice(this, QStringLiteral("超级管理员不能删除！"));
        return;
    }
    if (result != 0) {
        TALVO_LOG("[%s]:[%d]ZR_QM_DelUser failed, error id :0x%x.\n", static_cast<unsigned>(result));
        return;
    }
    // Deleting the item removes it from the list; this happens only after the library has deleted
    // the account.
    delete row;
}

void CUserAdministrationDlg::OnModifyUser() {
    QTreeWidgetItem *row = SelectedRow();
    if (row == nullptr) {
        Notice(this, QStringLiteral("没有选中账号"));
        return;
    }
    // Compares the raw name bytes with "admin".
    if (NameOf(row) == kSuperAdministrator) {
        CUserPwdModifyDlg window(this, main_);
        window.exec();
        return;
    }
    CUserModifyDlg window(this);
    window.exec();
}

void CUserAdministrationDlg::OnDevicePassword() {
    CModifyDevOperatePwdDlg window(this);
    window.exec();
}

} // namespace talvo
