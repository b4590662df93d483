// The about box: the program's icon and name, its version and the version of
// the KORVEL library it was built with. Opened from the main window's system
// menu (Windows), its context menu and F1.
#pragma once

#include <QDialog>

class QLabel;

namespace talvo {

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget *parent = nullptr);

    // The lines of text the box shows, first line first.
    QStringList Lines() const;

private:
    QList<QLabel *> lines_;
};

} // namespace talvo
