// The main window's device list: page fill, the refreshes of rows, state
// column and counters, appending, ticking and sorting.
#include "app/qm_dlg.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "app/group_tree.h"
#include "common/cp936.h"
#include "common/log.h"
#include "common/ui_clock.h"

namespace talvo {
namespace {

constexpr char kLogUnit[] = "QMDlg";

// A list of records handed out by the library, released with free().
struct DeviceRecords {
    // count holds the library's return value unchanged, so it is zero or negative when the fetch
    // finds nothing or fails.
    DeviceInfo *records = nullptr;
    int count = 0;
    DeviceRecords() = default;
    DeviceRecords(const DeviceRecords &) = delete;
    DeviceRecords &operator=(const DeviceRecords &) = delete;
    // Frees only for a positive count; copying is deleted so that the block is never freed twice.
    ~DeviceRecords() {
        if (count > 0) std::free(records);
    }
};

// Offline maps to grey and sharing to orange; every other state, the unknown one included, shows
// green.
DeviceListModel::StateIcon IconOfState(int state) {
    if (state == ZR_QM_STATE_OFFLINE) return DeviceListModel::kGreyIcon;
    if (state == ZR_QM_STATE_SHARE) return DeviceListModel::kOrangeIcon;
    return DeviceListModel::kGreenIcon;
}

} // namespace

// Fetches the whole device list of the selected node (all devices when nothing or the root is
// selected) and shows a window of at most kPageRows of it. Previous and Next locate that window by
// looking up the MAC of the shown first or last row in the fresh list, and start at 0 when that
// MAC is gone or nothing is shown.
void CQMDlg::FillPage(Page page) {
    DeviceRecords list;
    QTreeWidgetItem *node = tree_->SelectedNode();
    if (node == nullptr || tree_->IsRoot(node))
        list.count = ZR_QM_GetDeviceList(&list.records);
    else
        list.count = ZR_QM_GetGroupDevList(GroupTree::GroupName(node).constData(), &list.records);
    const int n = list.count;
    UpdatePaging(n);
    if (n <= 0) {
        model_->SetDevices(nullptr, 0);
        ShowRowCount();
        return;
    }

    int start = 0;
    if (page == Page::Previous && model_->rowCount() > 0) {
        const QByteArray first = model_->Mac(0);
        // Searched from the end; with the shown first row at index 1500, the previous page starts
        // at 500, and at any index below 1000 it starts at 0.
        for (int i = n - 1; i >= 0; --i) {
            if (FieldBytes(list.records[i].Wired_MacAddr) != first) continue;
            start = i + 1 > kPageRows ? i - kPageRows : 0;
            break;
        }
    } else if (page == Page::Next && model_->rowCount() > 0) {
        const QByteArray last = model_->Mac(model_->rowCount() - 1);
        for (int i = 0; i < n; ++i) {
            if (FieldBytes(list.records[i].Wired_MacAddr) != last) continue;
            // The next page begins right after the shown last row; with that row at index 999 of
            // 2500, rows 1000 to 1999 follow.
            start = i + 1;
            break;
        }
    }
    // When the shown last row is the list's last, the page and row count are left as they are.
    if (start >= n) return;
    // From start 2000 of 2500 devices this shows the remaining 500 rows.
    model_->SetDevices(list.records + start, std::min(kPageRows, n - start));
    ShowRowCount();
}

void CQMDlg::UpdatePaging(int devices_in_node) {
    // Both paging buttons appear only when the node holds 1001 or more devices.
    const bool paged = devices_in_node > kPageRows;
    previous_page_->setVisible(paged);
    next_page_->setVisible(paged);
}

void CQMDlg::OnPreviousPage() {
    FillPage(Page::Previous);
    RefreshStateColumn();
}

void CQMDlg::OnNextPage() {
    FillPage(Page::Next);
    RefreshStateColumn();
}

void CQMDlg::OnGroupSelected() {
    FillPage(Page::First);
    RefreshStateColumn();
}

void CQMDlg::ShowRowCount() { rows_->setText(QString::number(model_->rowCount())); }

void CQMDlg::RefreshRows() {
    // Rereads each shown row's record by its MAC, last row first; a row the library fails on keeps
    // its old cells.
    for (int row = model_->rowCount() - 1; row >= 0; --row) {
        DeviceInfo info{};
        if (ZR_QM_GetDeviceInfo(model_->Mac(row).constData(), &info) != 0) {
            TALVO_LOG("[%s]:[%d]get deivce infomation failed.\n");
            continue;
        }
        model_->UpdateDevice(row, &info);
    }
}

void CQMDlg::RefreshStateColumn() {
    // Same order as RefreshRows; a failed state read leaves that row's state text and icon
    // unchanged, and the state name comes back in a zeroed 32-byte buffer.
    for (int row = model_->rowCount() - 1; row >= 0; --row) {
        int state = ZR_QM_STATE_UNKNOWN;
        if (ZR_QM_GetDeviceState(model_->Mac(row).constData(), &state) != 0) {
            TALVO_LOG("[%s]:[%d]ZR_QM_GetDeviceState failed.\n");
            continue;
        }
        char name[32] = {};
        ZR_QM_GetStateStrByEn(state, name);
        model_->SetState(row, FieldBytes(name), IconOfState(state));
    }
}

void CQMDlg::RefreshCounters() {
    DeviceStatistics statistics{};
    if (ZR_QM_GetDevStatistics(&statistics) != 0) {
        TALVO_LOG("[%s]:[%d]ZR_QM_GetDevStatistics failed.\n");
        // A failed read shows zero in all three counters.
        statistics = DeviceStatistics{};
    }
    running_->setText(QString::number(statistics.online_num));
    casting_->setText(QString::number(statistics.share_num));
    offline_->setText(QString::number(statistics.offline_num));
    ShowRowCount();
}

void CQMDlg::RefreshDisplay() {
    RefreshRows();
    RefreshStateColumn();
    RefreshCounters();
}

void CQMDlg::OnRefresh() {
    // last_refresh_time_ is static, so all main windows share the limit: two clicks within the
    // same second run one refresh, and a clock set back blocks refreshes until it passes the
    // stored second.
    const std::int64_t now = Clock().NowSeconds();
    if (now <= last_refresh_time_) return; // at most one refresh per second
    last_refresh_time_ = now;
    // The library's state update is requested first; the display is read back by
    // SendDisplayRefresh.
    ZR_QM_UpdateAllDeviceState();
    SendDisplayRefresh();
}

// Asks the receivers to report their identity again, twice 200 ms apart, and
// gives their answers 300 ms before the display is read back.
void CQMDlg::SendDisplayRefresh() {
    const int first = ZR_QM_UpdateDeviceInfo();
    Clock().Wait(200);
    const int second = ZR_QM_UpdateDeviceInfo();
    // Only when both requests fail is the display left untouched; one success is enough to wait
    // and read back.
    if (first != 0 && second != 0) return;
    Clock().Wait(300);
    RefreshDisplay();
}

int CQMDlg::AppendDevices(const ZR_QM_MacText *macs, int count) {
    // A null array with a count of zero or less is accepted and only updates the row count.
    if (macs == nullptr && count > 0) return -1;
    for (int i = 0; i < count; ++i) {
        const QByteArray mac = FieldBytes(macs[i]);
        // MACs already listed are skipped without touching their rows.
        if (model_->FindMac(mac) >= 0) continue;
        DeviceInfo info{};
        if (ZR_QM_GetDeviceInfo(mac.constData(), &info) != 0) {
            TALVO_LOG("[%s]:[%d]get device information failed.\n");
            continue;
        }
        model_->AppendDevice(info);
    }
    ShowRowCount();
    return 0;
}

QList<QByteArray> CQMDlg::TickedMacs() const {
    QList<QByteArray> macs;
    for (int row : model_->TickedRows()) macs.append(model_->Mac(row));
    return macs;
}

void CQMDlg::OnSelectAll() {
    model_->TickAll();
    // The box is set from the model afterwards, so it reads checked only when every row ended up
    // ticked.
    select_all_->setChecked(model_->AllTicked());
}

void CQMDlg::OnInvertTicks() {
    model_->InvertTicks();
    select_all_->setChecked(model_->AllTicked());
}

// A click on a row outside the tick column: with several rows selected every
// selected row is ticked (a ticked clicked row that left the selection is
// unticked); with one, a click on the marked row inverts its tick.
void CQMDlg::OnRowClicked(const QModelIndex &index) {
    if (!index.isValid() || index.column() == DeviceListModel::kTickColumn) return;
    const QModelIndexList selected = list_->selectionModel()->selectedRows();
    // With rows 2, 3 and 5 selected and a click on ticked row 7 that left the selection, row 7 is
    // unticked and 2, 3 and 5 ticked; a click on ticked row 3 unticks it and then ticks it again
    // with the selection.
    if (selected.size() > 1) {
        if (model_->IsTicked(index.row())) model_->SetTicked(index.row(), false);
        for (const QModelIndex &row : selected) model_->SetTicked(row.row(), true);
    } else if (selected.size() == 1 && list_->selectionModel()->currentIndex().row() == index.row()) {
        model_->SetTicked(index.row(), !model_->IsTicked(index.row()));
    }
    select_all_->setChecked(model_->AllTicked());
}

void CQMDlg::OnHeaderClicked(int column) {
    // The tick column, anything left of it and out-of-range columns do not sort.
    if (column <= DeviceListModel::kTickColumn || column >= DeviceListModel::kColumnCount) return;
    bool &ascending = sort_ascending_[static_cast<std::size_t>(column)];
    // The flags start false, so the first click on a column sorts it ascending.
    ascending = !ascending;
    model_->Sort(column, ascending);
    list_->horizontalHeader()->setSortIndicatorShown(true);
    list_->horizontalHeader()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

} // namespace talvo
