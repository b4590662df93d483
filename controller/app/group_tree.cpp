/*
 * Shows the device groups as a one-column tree. A fixed "all devices" root sits at the top, with
 * one child per library group under it. Each child keeps the group's code page 936 name bytes in a
 * data role beside its decoded label. GroupName and FindGroup read those bytes, so lookups compare
 * exactly what the library returned. Build rebuilds the whole tree from the library and makes sure
 * the default group exists.
 */
#include "app/group_tree.h"

#include <QMouseEvent>
#include <QPalette>

#include <cstdlib>

#include "common/cp936.h"
#include "common/list_lines.h"
#include "common/log.h"

namespace talvo {
namespace {

constexpr char kLogUnit[] = "QMDlg";
// The role under which a group node stores its raw name bytes; the root node has none, so
// GroupName gives it empty bytes.
constexpr int kGroupNameRole = Qt::UserRole;
constexpr Qt::ItemFlags kNodeFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;

} // namespace

GroupTree::GroupTree(QWidget *parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    DrawTreeLines(*this);
    setSelectionMode(QAbstractItemView::SingleSelection);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColor(200, 200, 200));
    colours.setColor(QPalette::Text, Qt::black);
    setPalette(colours);
    setEditTriggers(QAbstractItemView::SelectedClicked); // a click on the selected label
    setContextMenuPolicy(Qt::CustomContextMenu);
    InstallLabelEditor();
    connect(this, &QTreeWidget::customContextMenuRequested, this, &GroupTree::OnContextMenuRequested);
}

const QByteArray &GroupTree::DefaultGroupName() {
    // The name is encoded once and kept, so comparisons with library bytes use the same encoding
    // every time.
    static const QByteArray name = ToCp936(QStringLiteral("默认分组"));
    return name;
}

void GroupTree::Build() {
    clear();
    // Nothing is right-clicked in the freshly cleared tree.
    right_clicked_ = nullptr;
    auto *root = new QTreeWidgetItem(this, QStringList(QStringLiteral("所有设备")));
    root->setFlags(kNodeFlags);
    QList<QByteArray> groups;
    // When the group list cannot be read, the tree keeps only its root.
    if (!ReadGroupList(groups)) {
        TALVO_LOG("[%s]:[%d]ZR_QM_GetGroupList failed.\n");
        return;
    }
    // A missing default group is created in the library. Its node is still added below when
    // creation fails, and the failure is only logged.
    if (!groups.contains(DefaultGroupName()) &&
        ZR_QM_AddDevGroup(DefaultGroupName().constData()) != 0)
        TALVO_LOG("[%s]:[%d]ZR_QM_AddDevGroup failed.\n");
    AddGroupNode(DefaultGroupName());
    // The default group comes first; the others follow in library order, skipping any entry equal
    // to the default name.
    for (const QByteArray &name : groups)
        if (name != DefaultGroupName()) AddGroupNode(name);
    root->setExpanded(true);
    setCurrentItem(root);
}

bool GroupTree::ReadGroupList(QList<QByteArray> &names) {
    names.clear();
    ZR_QM_GroupName *list = nullptr;
    const int count = ZR_QM_GetGroupList(&list);
    // A negative count means failure. The list is released with std::free only when it holds
    // entries.
    if (count < 0) return false;
    for (int i = 0; i < count; ++i) names.append(FieldBytes(list[i]));
    if (count > 0) std::free(list);
    return true;
}

QTreeWidgetItem *GroupTree::SelectedNode() const {
    QList<QTreeWidgetItem *> selected = selectedItems();
    // With single selection, the first selected item is the only one.
    return selected.isEmpty() ? nullptr : selected.first();
}

QByteArray GroupTree::GroupName(const QTreeWidgetItem *node) {
    return node ? node->data(0, kGroupNameRole).toByteArray() : QByteArray();
}

QTreeWidgetItem *GroupTree::AddGroupNode(const QByteArray &name) {
    // Without a root there is nowhere to attach a node, so nothing is added and null is returned.
    if (Root() == nullptr) return nullptr;
    auto *node = new QTreeWidgetItem(Root());
    node->setFlags(kNodeFlags);
    SetGroupName(node, name);
    return node;
}

void GroupTree::SetGroupName(QTreeWidgetItem *node, const QByteArray &name) {
    // The label shows the decoded text, while the data role keeps the bytes unchanged for
    // FindGroup and GroupName.
    node->setText(0, FromCp936(name));
    node->setData(0, kGroupNameRole, name);
}

// A right click leaves the selection alone: the menu works on the node
// under the cursor.
void GroupTree::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

QTreeWidgetItem *GroupTree::FindGroup(const QByteArray &name) const {
    QTreeWidgetItem *root = Root();
    // Only the root's direct children are searched, matching byte for byte; the first match is
    // returned.
    for (int i = 0; root && i < root->childCount(); ++i)
        if (GroupName(root->child(i)) == name) return root->child(i);
    return nullptr;
}

} // namespace talvo
