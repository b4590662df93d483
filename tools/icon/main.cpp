// talvo-render-icon OUTDIR SIZE...: writes the program icon at each size to
// OUTDIR/<size>x<size>/apps/talvo-controller.png, the layout of an icon
// theme. Runs without a display (QT_QPA_PLATFORM=offscreen).
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>

#include "res/state_icons.h"

namespace {

// Only failures are worth printing at build time: the offscreen platform's
// note on a missing runtime folder is dropped.
void PrintMessage(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type == QtDebugMsg || type == QtInfoMsg || message.startsWith(QLatin1String("QStandardPaths:"))) return;
    std::fprintf(stderr, "talvo-render-icon: %s\n", qPrintable(message));
}

bool WriteIcon(const QString &theme_dir, int size) {
    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(theme_dir).arg(size);
    const QString file = folder + QStringLiteral("/talvo-controller.png");
    if (!QDir().mkpath(folder) || !talvo::ProgramIconPixmap(size).save(file, "PNG")) {
        std::fprintf(stderr, "talvo-render-icon: cannot write %s\n", qPrintable(file));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: talvo-render-icon OUTDIR SIZE...\n");
        return 2;
    }
    qInstallMessageHandler(PrintMessage);
    QGuiApplication app(argc, argv);
    for (int i = 2; i < argc; ++i) {
        char *end = nullptr;
        long size = std::strtol(argv[i], &end, 10);
        if (*end != '\0' || size < 16 || size > 1024) {
            std::fprintf(stderr, "talvo-render-icon: size %s is not a number from 16 to 1024\n", argv[i]);
            return 2;
        }
        if (!WriteIcon(QString::fromLocal8Bit(argv[1]), static_cast<int>(size))) return 1;
    }
    return 0;
}
