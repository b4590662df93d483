// The program's foundation: the code page 936 boundary, durations, the five
// cell comparisons with the list's sorting and its refused row updates, the
// file dialog filter and the real message boxes behind the prompt seam.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <cstring>
#include <functional>

#include "app/cell_compare.h"
#include "app/device_list_model.h"
#include "common/cp936.h"
#include "common/file_chooser.h"
#include "common/prompt.h"
#include "program_log.h"

namespace talvo {
namespace {

// Each case is checked in both directions, so the conversion must be exact both ways; the plain
// ASCII case shows such bytes pass through unchanged.
TEST(Cp936Test, ConvertsBothWaysAsTheLibraryStoresTexts) {
    struct Case {
        QString text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {QStringLiteral("默认分组"), QByteArray("\xC4\xAC\xC8\xCF\xB7\xD6\xD7\xE9")},
        {QStringLiteral("1天01:01:01"), QByteArray("1\xCC\xEC" "01:01:01")},
        {QStringLiteral("Room 1"), QByteArray("Room 1")},
        {QStringLiteral("€"), QByteArray("\x80")},
        {QString(), QByteArray()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ToCp936(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(FromCp936(c.bytes), c.text) << c.text.toStdString();
    }
}

TEST(Cp936Test, UnconvertibleInputIsMarkedNotDropped) {
    // A character outside CP936 becomes '?'; the text around it stays.
    EXPECT_EQ(ToCp936(QStringLiteral("a😀b")), QByteArray("a?b"));
    // An invalid byte pair and a cut-off lead byte each become U+FFFD.
    EXPECT_EQ(FromCp936(QByteArray("a\xFF\x20" "b")), QStringLiteral("a\uFFFD b"));
    EXPECT_EQ(FromCp936(QByteArray("ab\xC4")), QStringLiteral("ab\uFFFD"));
}

TEST(Cp936Test, FieldsAreReadAndWrittenWithinTheirWidth) {
    char field[6];
    // Filling with 'x' shows which bytes WriteField overwrote.
    std::memset(field, 'x', sizeof field);
    // Five bytes of room: "ab" and two double-byte characters would need six.
    EXPECT_FALSE(WriteField(field, ToCp936(QStringLiteral("ab默认"))));
    // The write stops before the character that would not fit, so no lead byte is left without its
    // trail byte, and WriteField returns false.
    EXPECT_EQ(QByteArray(field), QByteArray("ab\xC4\xAC"));
    EXPECT_EQ(field[4], '\0');
    // Bytes after the written text are zeroed up to the field's end.
    EXPECT_EQ(field[5], '\0');
    // Text that fits returns true and reads back unchanged.
    EXPECT_TRUE(WriteField(field, QStringLiteral("abc")));
    EXPECT_EQ(FieldText(field), QStringLiteral("abc"));

    // A field without a terminator is read up to its end and no further.
    char full[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(FieldBytes(full), QByteArray("abcd"));
}

// Below 86400 seconds the form is hh:mm:ss; from a full day a day count with 天 is put in front.
// 90061 is 86400 plus 3661, so 1 day 01:01:01; the uint32 maximum 4294967295 is 49710 days and
// 23295 seconds, giving 06:28:15.
TEST(DurationTest, FormatsBelowAndFromOneDay) {
    struct Case {
        std::uint32_t seconds;
        const char *text;
    };
    const Case cases[] = {
        {0, "00:00:00"},        {3599, "00:59:59"},        {86399, "23:59:59"},
        {86400, "1天00:00:00"}, {90061, "1天01:01:01"},     {172800, "2天00:00:00"},
        {4294967295u, "49710天06:28:15"},
    };
    for (const Case &c : cases) EXPECT_EQ(FormatDuration(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

// Both UTF-8 literals are converted to code page 936 bytes first, since CompareCells compares the
// bytes the list cells hold.
int Compare(CompareKind kind, const char *a, const char *b) {
    return CompareCells(kind, ToCp936(QString::fromUtf8(a)), ToCp936(QString::fromUtf8(b)));
}

// Each case is checked in both orders, so a comparison giving the same sign both ways fails.
TEST(CellCompareTest, OrdersEachKindOfColumn) {
    struct Case {
        CompareKind kind;
        const char *first; // sorts before `second` in ascending order
        const char *second;
    };
    // IPv4 compares by parts, so .9 precedes .10 and an empty cell precedes any address; durations
    // compare by value, so 9天 precedes 10天 though the text would not.
    const Case cases[] = {
        {CompareKind::Text, "TALVO_HX", "TALVO_JX"},
        {CompareKind::Text, "B", "a"}, // byte-wise, capitals first
        {CompareKind::Text, "默认分组", "新建分组0"}, // code page 936 byte order
        {CompareKind::Ipv4, "192.168.1.9", "192.168.1.10"},
        {CompareKind::Ipv4, "9.255.255.255", "10.0.0.0"},
        {CompareKind::Ipv4, "", "0.0.0.1"},
        {CompareKind::VersionThenText, "1.3.9", "1.3.10"},
        {CompareKind::VersionThenText, "V1.3.4", "1.4.0"},
        {CompareKind::VersionThenText, "TALVO_JX-V2.1.0", "TALVO_HX-V2.1.1"},
        {CompareKind::VersionThenText, "TALVO_HX-V2.1.0", "TALVO_JX-V2.1.0"}, // equal versions: by text
        {CompareKind::Duration, "23:59:59", "1天00:00:00"},
        {CompareKind::Duration, "1天23:59:59", "2天00:00:00"},
        {CompareKind::Duration, "9天00:00:00", "10天00:00:00"},
        {CompareKind::Duration, "00:59:59", "01:00:00"},
        {CompareKind::Integer, "9", "10"},
        {CompareKind::Integer, "", "1"},
    };
    for (const Case &c : cases) {
        EXPECT_LT(Compare(c.kind, c.first, c.second), 0) << c.first << " / " << c.second;
        EXPECT_GT(Compare(c.kind, c.second, c.first), 0) << c.second << " / " << c.first;
    }
    // Equal cells compare as 0; for Integer, "007" equals "7", so leading zeros do not count.
    EXPECT_EQ(Compare(CompareKind::Ipv4, "10.0.0.1", "10.0.0.1"), 0);
    EXPECT_EQ(Compare(CompareKind::Integer, "007", "7"), 0);
    EXPECT_EQ(Compare(CompareKind::VersionThenText, "1.3.4", "1.3.4"), 0);
}

// A text that is no version sorts before the versions and, among such texts,
// by text, whichever way round two cells are compared; a comparison that
// called both sides "less" would leave the sort's order undefined.
TEST(CellCompareTest, TextsThatAreNoVersionKeepAConsistentOrder) {
    // Two-part and four-part texts are treated as no version, the same as an empty or word cell.
    const char *no_versions[] = {"", "1.3", "1.2.3.4", "unknown"};
    for (const char *text : no_versions) {
        EXPECT_LT(Compare(CompareKind::VersionThenText, text, "1.0.0"), 0) << text;
        EXPECT_GT(Compare(CompareKind::VersionThenText, "1.0.0", text), 0) << text;
    }
    // Between two non-versions the text decides, "1" sorting before "u".
    EXPECT_LT(Compare(CompareKind::VersionThenText, "1.3", "unknown"), 0);
    EXPECT_GT(Compare(CompareKind::VersionThenText, "unknown", "1.3"), 0);
    EXPECT_EQ(Compare(CompareKind::VersionThenText, "1.3", "1.3"), 0);
}

// Only MAC, version and run time are set; `{}` leaves every other field zero.
DeviceInfo Device(const char *mac, const char *version, std::uint32_t run_time) {
    DeviceInfo info{};
    std::strcpy(info.Wired_MacAddr, mac);
    std::strcpy(info.Device_Ver, version);
    info.RunTime = run_time;
    return info;
}

// Reads rows in display order, so the list shows the model's current sort.
QList<QByteArray> Macs(const DeviceListModel &model) {
    QList<QByteArray> macs;
    for (int row = 0; row < model.rowCount(); ++row) macs << model.Mac(row);
    return macs;
}

TEST(DeviceListModelTest, SortsByColumnKeepingEqualRowsInOrderAndTicksWithTheirRows) {
    DeviceListModel model;
    const DeviceInfo devices[] = {
        Device("A", "1.3.10", 86400), Device("B", "1.3.9", 86399), Device("C", "1.3.9", 3600),
        Device("D", "1.3.10", 90061),
    };
    model.SetDevices(devices, 4);
    // "A" is ticked before sorting so the test can check the tick follows its device.
    model.SetTicked(0, true);

    // Ascending by version puts 1.3.9 before 1.3.10; B and C tie and keep their input order, as do
    // A and D.
    model.Sort(DeviceListModel::kVersionColumn, true);
    EXPECT_EQ(Macs(model), (QList<QByteArray>{"B", "C", "A", "D"}));
    // Descending keeps tied rows in input order too (A before D, B before C), so it is not the
    // ascending result reversed.
    model.Sort(DeviceListModel::kVersionColumn, false);
    EXPECT_EQ(Macs(model), (QList<QByteArray>{"A", "D", "B", "C"}));
    // Run times 3600, 86399, 86400 and 90061 give C, B, A, D.
    model.Sort(DeviceListModel::kRunTimeColumn, true);
    EXPECT_EQ(Macs(model), (QList<QByteArray>{"C", "B", "A", "D"}));
    // "A" now sits in row 2, and the tick moved with it.
    EXPECT_EQ(model.TickedRows(), QList<int>{2}); // "A" is still the ticked one
    model.Sort(DeviceListModel::kTickColumn, true); // not sortable
    EXPECT_EQ(Macs(model), (QList<QByteArray>{"C", "B", "A", "D"}));
}

// Every cell, tick and icon of the model, to see that nothing changed.
QStringList Snapshot(const DeviceListModel &model) {
    // Cells are hex encoded so the comparison does not depend on how their bytes decode.
    QStringList cells;
    for (int row = 0; row < model.rowCount(); ++row) {
        cells << QString::number(model.IsTicked(row)) << QString::number(model.Icon(row));
        for (int column = 0; column < DeviceListModel::kColumnCount; ++column)
            cells << QString::fromLatin1(model.Cell(row, column).toHex());
    }
    return cells;
}

TEST(DeviceListModelTest, RowUpdatesOutsideTheListOrWithoutTheirTextAreLoggedAndChangeNothing) {
    DeviceListModel model;
    const DeviceInfo devices[] = {Device("A", "1.3.4", 60), Device("B", "1.3.5", 120)};
    model.SetDevices(devices, 2);
    // A state with a green icon is set so the snapshot also covers state and icon.
    model.SetState(1, "\xD4\xCB\xD0\xD0", DeviceListModel::kGreenIcon); // "运行"
    const QStringList before = Snapshot(model);
    const DeviceInfo update = Device("A", "2.0.0", 7200);

    // Expected log endings for an out-of-range row and a null argument, matched as the log writes
    // them.
    const std::string row_text = "]row id illegal.\n", null_text = "]third paramter is null.\n";
    struct Case {
        const char *what;
        std::function<void()> update;
        std::string logged;
    };
    const Case cases[] = {
        {"record of row -1", [&] { model.UpdateDevice(-1, &update); }, row_text},
        {"record of the row after the last", [&] { model.UpdateDevice(2, &update); }, row_text},
        {"no record", [&] { model.UpdateDevice(0, nullptr); }, null_text},
        {"state of row -1", [&] { model.SetState(-1, "x", DeviceListModel::kGreyIcon); }, row_text},
        {"state of row 2", [&] { model.SetState(2, "x", DeviceListModel::kGreyIcon); }, row_text},
        {"text of row 2", [&] { model.SetCellText(2, DeviceListModel::kAliasColumn, "x"); }, row_text},
        {"no text", [&] { model.SetCellText(0, DeviceListModel::kAliasColumn, nullptr); }, null_text},
    };
    // A fresh spy and log per case, so each count covers only that case's call.
    for (const Case &c : cases) {
        QSignalSpy changes(&model, &DeviceListModel::dataChanged);
        testing::ProgramLog log;
        c.update();
        // Each refused update is logged once, with the main window's unit as prefix, and leaves
        // every cell and the signal count unchanged.
        EXPECT_EQ(log.Count(c.logged), 1) << c.what << ": " << log.Text();
        EXPECT_EQ(log.Text().rfind("[QMDlg]:[", 0), 0u) << c.what; // the main window's unit
        EXPECT_EQ(Snapshot(model), before) << c.what;
        EXPECT_EQ(changes.count(), 0) << c.what;
    }

    // Valid updates log nothing; the run time of 7200 seconds shows as 02:00:00.
    testing::ProgramLog log;
    model.UpdateDevice(0, &update);
    model.SetCellText(1, DeviceListModel::kAliasColumn, "\xB4\xF3\xCC\xFC"); // "大厅"
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(model.Cell(0, DeviceListModel::kVersionColumn), "2.0.0");
    EXPECT_EQ(model.Cell(0, DeviceListModel::kRunTimeColumn), "02:00:00");
    EXPECT_EQ(model.Cell(1, DeviceListModel::kAliasColumn), "\xB4\xF3\xCC\xFC");
}

// Pairs separated by `|` and ended by `||` become "description (patterns)" joined by ";;"; spaces
// and the trailing ';' around patterns are dropped, and ';' between patterns becomes a space, so
// "*.img;*.bin" gives "(*.img *.bin)".
TEST(FileChooserTest, TurnsTheFilterIntoTheDialogsForm) {
    EXPECT_EQ(DialogFilter(QStringLiteral("image files ( *.jpg; ) |*.jpg;  | All Files (*.*) |*.*||")),
              QStringLiteral("image files ( *.jpg; ) (*.jpg);;All Files (*.*) (*.*)"));
    EXPECT_EQ(DialogFilter(QStringLiteral("kernel (*.img)|*.img;*.bin||")),
              QStringLiteral("kernel (*.img) (*.img *.bin)"));
}

// The real message boxes: caption, icon and buttons of each kind, and the
// answer read from the button pressed.
TEST(PromptTest, MessageBoxesShowTheirKindAndReturnTheAnswer) {
    struct Case {
        std::function<bool()> show;
        const char *caption;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton press;
        bool answer;
    };
    // Each helper's caption, icon and buttons; ConfirmOkCancel uses the caption "提示", and pressing
    // Cancel must give false.
    const Case cases[] = {
        {[] { Notice(nullptr, QStringLiteral("用户或密码错误！")); return true; }, "TALVO controller",
         QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok, true},
        {[] { PlainNotice(nullptr, QStringLiteral("删除失败！")); return true; }, "TALVO controller",
         QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok, true},
        {[] { return ConfirmOkCancel(nullptr, QStringLiteral("确认要退出吗?")); }, "提示", QMessageBox::NoIcon,
         QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, false},
        {[] { return ConfirmYesNo(nullptr, QStringLiteral("请再次确认是否进行此操作？")); }, "TALVO controller",
         QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, true},
    };
    for (const Case &c : cases) {
        bool seen = false;
        // The helpers block in the box's modal loop, so a zero-delay timer runs the check inside
        // that loop, then clicks the chosen button to close the box.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // `seen` records that the callback found a box, checked once the helper returns.
            seen = true;
            EXPECT_EQ(box->windowTitle(), QString::fromUtf8(c.caption));
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->standardButtons(), c.buttons);
            box->button(c.press)->click();
        });
        // Pressing the button ends the modal loop, and the helper's answer is compared with the
        // expected one.
        EXPECT_EQ(c.show(), c.answer) << c.caption;
        EXPECT_TRUE(seen);
    }
}

} // namespace
} // namespace talvo
