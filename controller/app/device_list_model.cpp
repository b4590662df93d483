/*
 * Holds the main window's device list as a flat Qt table model. Each row keeps every cell twice:
 * the code page 936 bytes that the library supplies and the decoded text that views display.
 * Records come in whole through SetDevices and AppendDevice; UpdateDevice, SetState and
 * SetCellText then change single rows. A view is told only about cells whose bytes really changed.
 * Sort reorders the rows by the byte compare of a column's CompareKind and moves persistent
 * indexes with their rows, so selections stay on the same devices.
 */
#include "app/device_list_model.h"

#include <QIcon>

#include <algorithm>
#include <numeric>

#include "common/cp936.h"
#include "common/log.h"
#include "res/state_icons.h"

namespace talvo {
namespace {

constexpr char kLogUnit[] = "QMDlg";

// One entry per column: its header text, how Sort compares its cells, and where data() and
// headerData() align it.
struct ColumnDefinition {
    const char *header;
    CompareKind compare;
    Qt::Alignment alignment;
};

constexpr Qt::Alignment kCentre = Qt::AlignCenter;
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;

// The table's order has to match the Column enum, since both data() and Sort index it by column
// number. The tick column has no header and CompareKind::None, so sorting on it does nothing. Only
// the reboot count column is left-aligned.
const std::array<ColumnDefinition, DeviceListModel::kColumnCount> &Columns() {
    static const std::array<ColumnDefinition, DeviceListModel::kColumnCount> columns = {{
        {"", CompareKind::None, kCentre},
        {"分组名称", CompareKind::Text, kCentre},
        {"主机名称", CompareKind::Text, kCentre},
        {"WIFI SSID", CompareKind::Text, kCentre},
        {"设备类型", CompareKind::Text, kCentre},
        {"IP地址", CompareKind::Ipv4, kCentre},
        {"MAC地址", CompareKind::Text, kCentre},
        {"版本", CompareKind::VersionThenText, kCentre},
        {"状态", CompareKind::Text, kCentre},
        {"运行时间", CompareKind::Duration, kCentre},
        {"上线/下线时间", CompareKind::Duration, kCentre},
        {"重启次数", CompareKind::Integer, kLeft},
    }};
    return columns;
}

} // namespace

DeviceListModel::DeviceListModel(QObject *parent) : QAbstractTableModel(parent) {}

CompareKind DeviceListModel::ColumnCompare(int column) {
    // Any column outside 0..kColumnCount-1 is treated as unsortable instead of indexing past the
    // table.
    if (column < 0 || column >= kColumnCount) return CompareKind::None;
    return Columns()[static_cast<std::size_t>(column)].compare;
}

int DeviceListModel::rowCount(const QModelIndex &parent) const {
    // A valid parent has no children, which keeps the model flat.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DeviceListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant DeviceListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || !ValidRow(index.row())) return {};
    const Row &row = rows_[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // The tick column shows only a check box and never any text.
        return column == kTickColumn ? QVariant() : QVariant(row.texts[static_cast<std::size_t>(column)]);
    case Qt::CheckStateRole:
        return column == kTickColumn ? QVariant(row.ticked ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::DecorationRole:
        // The icon appears only in the state column, and only once SetState has given the row an
        // icon other than kNoIcon.
        return column == kStateColumn && row.icon != kNoIcon ? QVariant(StateIconImage(row.icon)) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Columns()[static_cast<std::size_t>(column)].alignment);
    default:
        return {};
    }
}

bool DeviceListModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    // Only the tick column's check state can be edited. It returns true even when the tick already
    // had that value, because SetTicked then simply signals nothing.
    if (!index.isValid() || index.column() != kTickColumn || role != Qt::CheckStateRole) return false;
    SetTicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

QVariant DeviceListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
    if (role == Qt::DisplayRole) return QString::fromUtf8(Columns()[static_cast<std::size_t>(section)].header);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Columns()[static_cast<std::size_t>(section)].alignment);
    return {};
}

Qt::ItemFlags DeviceListModel::flags(const QModelIndex &index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == kTickColumn) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

// The MAC is written only when a row is built; FillInformation leaves it alone, so UpdateDevice
// never changes the key that FindMac looks up. The state cell starts empty and its icon starts as
// kNoIcon.
DeviceListModel::Row DeviceListModel::RowOf(const DeviceInfo &record) {
    Row row;
    FillInformation(row, record);
    SetCell(row, kMacColumn, FieldBytes(record.Wired_MacAddr));
    return row;
}

void DeviceListModel::FillInformation(Row &row, const DeviceInfo &record) {
    SetCell(row, kGroupColumn, FieldBytes(record.Device_Group));
    SetCell(row, kAliasColumn, FieldBytes(record.Device_Alias));
    SetCell(row, kSsidColumn, FieldBytes(record.Wifi_SSID));
    SetCell(row, kModelColumn, FieldBytes(record.Device_Type));
    SetCell(row, kIpColumn, FieldBytes(record.Wired_IpAddr));
    SetCell(row, kVersionColumn, FieldBytes(record.Device_Ver));
    // Durations are formatted and then encoded to code page 936, so these cells hold bytes in the
    // same encoding as the rest and go through the same decoding in SetCell.
    SetCell(row, kRunTimeColumn, ToCp936(FormatDuration(record.RunTime)));
    SetCell(row, kStateTimeColumn, ToCp936(FormatDuration(record.StateDuration)));
    SetCell(row, kRebootColumn, QByteArray::number(record.RebootCount));
}

// Returns whether the cell changed. Text is decoded only on a change, so writing the same bytes
// again costs no decoding and gives callers no reason to signal.
bool DeviceListModel::SetCell(Row &row, int column, const QByteArray &bytes) {
    QByteArray &cell = row.bytes[static_cast<std::size_t>(column)];
    if (cell == bytes) return false;
    cell = bytes;
    row.texts[static_cast<std::size_t>(column)] = FromCp936(bytes);
    return true;
}

void DeviceListModel::SetDevices(const DeviceInfo *records, int count) {
    beginResetModel();
    rows_.clear();
    // A null record pointer or a count of zero or less leaves the model empty after the reset.
    if (records != nullptr && count > 0) {
        rows_.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) rows_.push_back(RowOf(records[i]));
    }
    endResetModel();
}

void DeviceListModel::AppendDevice(const DeviceInfo &record) {
    const int row = static_cast<int>(rows_.size());
    // The new row always goes at index size(), for example at index 3 in a list of three rows.
    beginInsertRows({}, row, row);
    rows_.push_back(RowOf(record));
    endInsertRows();
}

bool DeviceListModel::CheckUpdatedRow(int row) const {
    if (ValidRow(row)) return true;
    TALVO_LOG("[%s]:[%d]row id illegal.\n");
    return false;
}

void DeviceListModel::UpdateDevice(int row, const DeviceInfo *record) {
    if (!CheckUpdatedRow(row)) return;
    if (record == nullptr) {
        TALVO_LOG("[%s]:[%d]third paramter is null.\n");
        return;
    }
    // The update is made on a copy so that the row's bytes before and after can be compared as
    // whole arrays. When nothing differs, the row and the views stay untouched.
    Row updated = rows_[static_cast<std::size_t>(row)];
    FillInformation(updated, *record);
    if (updated.bytes == rows_[static_cast<std::size_t>(row)].bytes) return;
    rows_[static_cast<std::size_t>(row)] = std::move(updated);
    // One signal covers every column from group to reboot count, whichever of them changed.
    EmitRowChanged(row, kGroupColumn, kRebootColumn);
}

void DeviceListModel::SetState(int row, const QByteArray &name, StateIcon icon) {
    if (!CheckUpdatedRow(row)) return;
    Row &target = rows_[static_cast<std::size_t>(row)];
    // The row counts as changed if either the state text or the icon differs; views hear only
    // about the state column.
    bool changed = SetCell(target, kStateColumn, name);
    if (target.icon != icon) {
        target.icon = icon;
        changed = true;
    }
    if (changed) EmitRowChanged(row, kStateColumn, kStateColumn);
}

void DeviceListModel::SetCellText(int row, int column, const char *text) {
    if (!CheckUpdatedRow(row)) return;
    if (text == nullptr) {
        TALVO_LOG("[%s]:[%d]third paramter is null.\n");
        return;
    }
    // Column 0 (the tick) and columns at or past the end are ignored without any log entry.
    if (column <= kTickColumn || column >= kColumnCount) return;
    if (SetCell(rows_[static_cast<std::size_t>(row)], column, QByteArray(text))) EmitRowChanged(row, column, column);
}

void DeviceListModel::RemoveDevice(int row) {
    // Unlike the update methods, removal ignores an invalid row without logging it.
    if (!ValidRow(row)) return;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}

int DeviceListModel::FindMac(const QByteArray &mac) const {
    // This is a linear byte comparison against each row's stored MAC; the first match wins.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].bytes[kMacColumn] == mac) return static_cast<int>(i);
    return -1;
}

QByteArray DeviceListModel::Cell(int row, int column) const {
    // Returns the raw code page 936 bytes, not the displayed text; any out-of-range row or column
    // gives empty bytes.
    if (!ValidRow(row) || column < 0 || column >= kColumnCount) return {};
    return rows_[static_cast<std::size_t>(row)].bytes[static_cast<std::size_t>(column)];
}

DeviceListModel::StateIcon DeviceListModel::Icon(int row) const {
    return ValidRow(row) ? rows_[static_cast<std::size_t>(row)].icon : kNoIcon;
}

bool DeviceListModel::IsTicked(int row) const { return ValidRow(row) && rows_[static_cast<std::size_t>(row)].ticked; }

void DeviceListModel::SetTicked(int row, bool ticked) {
    if (!ValidRow(row) || rows_[static_cast<std::size_t>(row)].ticked == ticked) return;
    rows_[static_cast<std::size_t>(row)].ticked = ticked;
    EmitRowChanged(row, kTickColumn, kTickColumn);
}

void DeviceListModel::TickAll() {
    for (Row &row : rows_) row.ticked = true;
    // One signal spans the whole tick column, including rows whose tick did not change.
    if (!rows_.empty()) emit dataChanged(index(0, kTickColumn), index(rowCount() - 1, kTickColumn));
}

void DeviceListModel::InvertTicks() {
    for (Row &row : rows_) row.ticked = !row.ticked;
    if (!rows_.empty()) emit dataChanged(index(0, kTickColumn), index(rowCount() - 1, kTickColumn));
}

bool DeviceListModel::AllTicked() const {
    return std::all_of(rows_.begin(), rows_.end(), [](const Row &row) { return row.ticked; });
}

QList<int> DeviceListModel::TickedRows() const {
    QList<int> ticked;
    // Row indices come out in ascending order, in the list's current order.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].ticked) ticked.append(static_cast<int>(i));
    return ticked;
}

void DeviceListModel::Sort(int column, bool ascending) {
    const CompareKind kind = ColumnCompare(column);
    // An unsortable column or a list of fewer than two rows returns without any layout signal.
    if (kind == CompareKind::None || rows_.size() < 2) return;
    // The rows' present positions are their sort keys; equal rows keep them.
    std::vector<int> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    const auto column_index = static_cast<std::size_t>(column);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QByteArray &left = rows_[static_cast<std::size_t>(a)].bytes[column_index];
        const QByteArray &right = rows_[static_cast<std::size_t>(b)].bytes[column_index];
        // For a descending sort the arguments are swapped instead of negating the result, so rows
        // that compare equal still keep their present order.
        return (ascending ? CompareCells(kind, left, right) : CompareCells(kind, right, left)) < 0;
    });

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Traces the mapping: if the cells are "b", "a", "b", the ascending order is [1,0,2].
    // new_position then gets 0 at index 1, 1 at index 0 and 2 at index 2, so the old row r moves
    // to new_position[r].
    std::vector<int> new_position(rows_.size());
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        new_position[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
        sorted.push_back(std::move(rows_[static_cast<std::size_t>(order[i])]));
    }
    rows_ = std::move(sorted);
    // Persistent indexes still carry their old row numbers at this point, which is why they can be
    // mapped through new_position after rows_ has been replaced.
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (const QModelIndex &old : persistent)
        moved.append(index(new_position[static_cast<std::size_t>(old.row())], old.column()));
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void DeviceListModel::EmitRowChanged(int row, int first, int last) {
    emit dataChanged(index(row, first), index(row, last));
}

} // namespace talvo
