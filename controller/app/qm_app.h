// The application object: brings the library up, runs the login window and
// takes the library down again when the login window's run ends.
#pragma once

#include <QApplication>
#include <QString>

namespace talvo {

struct StoreOwner;

class CQMApp : public QApplication {
    Q_OBJECT

public:
    CQMApp(int &argc, char **argv);

    // The whole run of the program; its result is the process's exit status.
    // In a folder that talvod works on, it only says so and ends with 1.
    int Run();
};

// The notice shown when talvod owns the store files of the current folder.
QString ServiceOwnsFolderText(const StoreOwner &owner);

} // namespace talvo
