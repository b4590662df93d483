/*
 * Builds the about box: the program icon on the left, three selectable text lines on the right,
 * and one OK button below spanning both columns. The three lines are the program name (in bold),
 * the program version and the library version. Each label is kept in lines_ in the order it is
 * shown, and Lines() reads them back as plain strings.
 */
#include "app/about_dlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/program_version.h"
#include "common/prompt.h"
#include "res/state_icons.h"

namespace talvo {

CAboutDlg::CAboutDlg(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("关于 %1").arg(QString::fromUtf8(kProgramName)));

    auto *icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(48, 48));
    auto *text = new QVBoxLayout;
    for (const QString &line : {QString::fromUtf8(kProgramName),
                                QStringLiteral("版本：%1").arg(QString::fromUtf8(kProgramVersion)),
                                QStringLiteral("KORVEL 库版本：%1").arg(QString::fromUtf8(kLibraryVersion))}) {
        auto *label = new QLabel(line, this);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->addWidget(label);
        lines_.append(label);
    }
    // Only the first label, the program name, is turned bold.
    QFont name_font = lines_.first()->font();
    name_font.setBold(true);
    lines_.first()->setFont(name_font);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAboutDlg::accept);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 14);
    grid->setHorizontalSpacing(20);
    grid->addWidget(icon, 0, 0, Qt::AlignTop);
    grid->addLayout(text, 0, 1);
    grid->setColumnMinimumWidth(1, 220);
    grid->addWidget(buttons, 1, 0, 1, 2);
    // layout() is the grid made above on this dialog; the fixed size constraint sizes the box to
    // its contents and keeps the user from resizing it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

QStringList CAboutDlg::Lines() const {
    QStringList lines;
    for (const QLabel *label : lines_) lines << label->text();
    return lines;
}

} // namespace talvo
