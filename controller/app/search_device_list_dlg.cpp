/*
 * Shows the receivers found by the library's network search, lets the operator tick some, and adds
 * them to the library's device list and to the main window's list. The constructor waits, then
 * builds the list and fills it from the library's search results; 刷新 searches again, waits and
 * refills. Each cell keeps the library's bytes beside its shown text, and both sorting and the
 * MACs handed to the library are read from those bytes. The select-all and invert boxes keep
 * selection in step with the ticks, and header clicks sort by a column with a direction kept per
 * column.
 */
#include "app/search_device_list_dlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/cell_compare.h"
#include "app/qm_dlg.h"
#include "common/busy_cursor.h"
#include "common/column_widths.h"
#include "common/cp936.h"
#include "common/list_lines.h"
#include "common/log.h"
#include "common/prompt.h"
#include "common/ui_clock.h"

namespace talvo {
namespace {

constexpr char kLogUnit[] = "SearchDeviceListDlg";
// Sorting and the MACs sent to the library read these bytes rather than the converted display
// text.
constexpr int kBytesRole = Qt::UserRole; // the library's text of a cell

struct ColumnDefinition {
    const char *header;
    int width;
    CompareKind compare;
};

// Each column's header, starting width and the way its cells compare when sorted; the tick column
// does not sort.
constexpr ColumnDefinition kColumns[CSearchDeviceListDlg::kColumnCount] = {
    {"", 50, CompareKind::None},
    {"WIFI SSID", 150, CompareKind::Text},
    {"设备类型", 120, CompareKind::Text},
    {"IP地址", 120, CompareKind::Ipv4},
    {"MAC地址", 150, CompareKind::Text},
    {"版本", 100, CompareKind::VersionThenText},
};

void SetCell(QTreeWidgetItem *row, int column, const QByteArray &bytes) {
    row->setText(column, FromCp936(bytes));
    row->setData(column, kBytesRole, bytes);
    row->setTextAlignment(column, Qt::AlignCenter);
}

// Every row starts unticked, can be selected and ticked, and has no text in the tick column.
QTreeWidgetItem *ResultRow(const DeviceInfo &record) {
    auto *row = new QTreeWidgetItem;
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    row->setCheckState(CSearchDeviceListDlg::kTickColumn, Qt::Unchecked);
    SetCell(row, CSearchDeviceListDlg::kSsidColumn, FieldBytes(record.Wifi_SSID));
    SetCell(row, CSearchDeviceListDlg::kModelColumn, FieldBytes(record.Device_Type));
    SetCell(row, CSearchDeviceListDlg::kIpColumn, FieldBytes(record.Wired_IpAddr));
    SetCell(row, CSearchDeviceListDlg::kMacColumn, FieldBytes(record.Wired_MacAddr));
    SetCell(row, CSearchDeviceListDlg::kVersionColumn, FieldBytes(record.Device_Ver));
    return row;
}

bool IsTicked(const QTreeWidgetItem *row) { return row->checkState(CSearchDeviceListDlg::kTickColumn) == Qt::Checked; }

void SetTick(QTreeWidgetItem *row, bool ticked) {
    row->setCheckState(CSearchDeviceListDlg::kTickColumn, ticked ? Qt::Checked : Qt::Unchecked);
}

} // namespace

CSearchDeviceListDlg::CSearchDeviceListDlg(CQMDlg *owner) : QDialog(owner), owner_(owner) {
    setWindowTitle(QStringLiteral("搜索新设备"));
    resize(900, 460);
    // The library's search list is read only after this wait.
    Clock().Wait(kOpeningWaitMs);
    BuildLayout();
    Fill();
}

void CSearchDeviceListDlg::BuildLayout() {
    list_ = new QTreeWidget(this);
    list_->setColumnCount(kColumnCount);
    list_->setRootIsDecorated(false);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    ShowGridLines(*list_);
    QStringList headers;
    for (int column = 0; column < kColumnCount; ++column) {
        headers << QString::fromUtf8(kColumns[column].header);
        list_->setColumnWidth(column, kColumns[column].width);
    }
    list_->setHeaderLabels(headers);
    for (int column = 0; column < kColumnCount; ++column)
        list_->headerItem()->setTextAlignment(column, Qt::AlignCenter);
    list_->header()->setSectionsClickable(true);
    list_->header()->setStretchLastSection(false);
    // The five fractions add up to about 0.81.
    SizeColumnsOnFirstShow(*list_, {1.0 / 13, 1.0 / 5, 1.0 / 6, 1.0 / 6, 1.0 / 5}); // column 5 takes the rest

    select_all_ = new QCheckBox(QStringLiteral("全选"), this);
    invert_ = new QCheckBox(QStringLiteral("反选"), this);
    auto *refresh = new QPushButton(QStringLiteral("刷新"), this);
    auto *add = new QPushButton(QStringLiteral("添加到设备列表"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    // Only the add button is default, so Enter adds the ticked rows even while 刷新 or 取消 has the
    // focus.
    refresh->setAutoDefault(false);
    cancel->setAutoDefault(false);
    add->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(select_all_);
    buttons->addWidget(invert_);
    buttons->addStretch(1);
    buttons->addWidget(refresh);
    buttons->addWidget(add);
    buttons->addWidget(cancel);
    auto *grid = new QGridLayout(this);
    grid->addWidget(list_, 0, 0);
    grid->addLayout(buttons, 1, 0);

    connect(select_all_, &QCheckBox::clicked, this, &CSearchDeviceListDlg::OnSelectAll);
    connect(invert_, &QCheckBox::clicked, this, &CSearchDeviceListDlg::OnInvertTicks);
    connect(refresh, &QPushButton::clicked, this, &CSearchDeviceListDlg::OnRefresh);
    connect(add, &QPushButton::clicked, this, &CSearchDeviceListDlg::OnAddToDeviceList);
    connect(cancel, &QPushButton::clicked, this, &CSearchDeviceListDlg::reject);
    connect(list_, &QTreeWidget::itemClicked, this, &CSearchDeviceListDlg::OnRowClicked);
    connect(list_->header(), &QHeaderView::sectionClicked, this, &CSearchDeviceListDlg::OnHeaderClicked);
}

QByteArray CSearchDeviceListDlg::CellBytes(const QTreeWidgetItem *row, int column) {
    // A null row gives an empty array.
    return row ? row->data(column, kBytesRole).toByteArray() : QByteArray();
}

void CSearchDeviceListDlg::Fill() {
    // The list is cleared first, so a count of zero or below leaves it empty; ticks and selection
    // are lost at each fill.
    list_->clear();
    DeviceInfo *records = nullptr;
    const int count = ZR_QM_GetSearchDeviceList(&records);
    if (count <= 0) return;
    QList<QTreeWidgetItem *> rows;
    for (int i = 0; i < count; ++i) rows.append(ResultRow(records[i]));
    // Freed only after every row has copied its fields, and only for a positive count.
    std::free(records);
    list_->addTopLevelItems(rows);
}

// Searches again; receivers found earlier stay listed.
void CSearchDeviceListDlg::OnRefresh() {
    BusyCursor busy;
    const int result = ZR_QM_SearchDevice();
    if (result != 0)
        TALVO_LOG("[%s]:[%d]ZR_QM_SearchDevice failed, error id: 0x%x.\n", static_cast<unsigned>(result));
    // The list is refilled even when the search call failed, with whatever the library's search
    // list now holds.
    Clock().Wait(kRefreshWaitMs);
    Fill();
}

void CSearchDeviceListDlg::OnAddToDeviceList() {
    const QString choose_first = QStringLiteral("请先选择设备！");
    const int rows = list_->topLevelItemCount();
    if (rows == 0) {
        Notice(this, choose_first);
        return;
    }
    // Sized for every row and zeroed, with the ticked MACs packed at the front: ticking rows 1 and
    // 4 of 6 fills entries 0 and 1 and leaves ticked at 2.
    std::unique_ptr<ZR_QM_MacText[]> macs(new ZR_QM_MacText[static_cast<std::size_t>(rows)]()); // all zero
    unsigned int ticked = 0;
    for (int i = 0; i < rows; ++i) {
        const QTreeWidgetItem *row = list_->topLevelItem(i);
        if (IsTicked(row)) WriteField(macs[ticked++], CellBytes(row, kMacColumn));
    }
    if (ticked == 0) {
        Notice(this, choose_first);
        return;
    }
    int added;
    {
        BusyCursor busy;
        // The busy cursor lasts only for the library call and ends before any logging.
        added = ZR_QM_AddSearchDevicesToDeviceList(macs.get(), ticked);
    }
    if (added < 0) {
        TALVO_LOG("[%s]:[%d]add search devices to device list failed.\n");
        // On failure the main window's list gets nothing appended.
        return;
    }
    // A partial add is only logged; all ticked MACs still go to the main window, which skips those
    // already listed or unknown to the library.
    if (static_cast<unsigned int>(added) != ticked)
        TALVO_LOG("[%s]:[%d]only add part search devices to device list.\n");
    if (owner_->AppendDevices(macs.get(), static_cast<int>(ticked)) != 0)
        TALVO_LOG("[%s]:[%d]display device to device list failed.\n");
}

// Unlike the main window's box, this one also unticks: every row takes the
// box's state and is selected with it.
void CSearchDeviceListDlg::OnSelectAll() {
    const bool ticked = select_all_->isChecked();
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = list_->topLevelItem(i);
        SetTick(row, ticked);
        row->setSelected(ticked);
    }
}

void CSearchDeviceListDlg::OnInvertTicks() {
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = list_->topLevelItem(i);
        SetTick(row, !IsTicked(row));
        row->setSelected(IsTicked(row));
    }
}

// A click beside the check box on the marked row inverts its tick; the check
// box column handles itself.
void CSearchDeviceListDlg::OnRowClicked(QTreeWidgetItem *row, int column) {
    // The check box column is left to the item's own check handling; clicks on any row other than
    // the current one change nothing.
    if (row == nullptr || column == kTickColumn || row != list_->currentItem()) return;
    SetTick(row, !IsTicked(row));
}

// Each click on a header sorts by that column, ascending first, then
// descending, and so on; rows that compare equal keep their order.
void CSearchDeviceListDlg::OnHeaderClicked(int column) {
    // The tick column and out-of-range columns do not sort; the flags start false, so the first
    // click on a column sorts ascending.
    if (column <= kTickColumn || column >= kColumnCount) return;
    bool &ascending = sort_ascending_[static_cast<std::size_t>(column)];
    ascending = !ascending;
    const CompareKind kind = kColumns[column].compare;

    struct Taken {
        QTreeWidgetItem *row;
        bool selected;
    };
    std::vector<Taken> rows;
    // Every row is taken out and its selection read first, so the order can be rebuilt from
    // scratch; ticks travel with the items.
    while (list_->topLevelItemCount() > 0) {
        QTreeWidgetItem *row = list_->topLevelItem(0);
        const bool selected = row->isSelected();
        rows.push_back({list_->takeTopLevelItem(0), selected});
    }
    std::stable_sort(rows.begin(), rows.end(), [&](const Taken &a, const Taken &b) {
        const QByteArray left = CellBytes(a.row, column), right = CellBytes(b.row, column);
        // Descending swaps the arguments rather than negating the result, so stable_sort still
        // keeps equal rows in their previous order.
        return (ascending ? CompareCells(kind, left, right) : CompareCells(kind, right, left)) < 0;
    });
    for (const Taken &taken : rows) {
        list_->addTopLevelItem(taken.row);
        // Selection is restored only after the row is back in the list, since it applies only to
        // items in the list.
        taken.row->setSelected(taken.selected);
    }
    list_->header()->setSortIndicatorShown(true);
    list_->header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

} // namespace talvo
