/*
 * Draws the program's pictures with QPainter at run time instead of loading image files.
 * StateIconImage builds its three shaded 20-pixel discs once, on first use, and keeps them in a
 * function-local static. ProgramIcon likewise caches one icon made of ProgramIconPixmap drawn at
 * 16, 32 and 48 pixels.
 */
#include "res/state_icons.h"

#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>

#include <algorithm>
#include <array>

namespace talvo {
namespace {

QPixmap Disc(int size, const QColor &colour) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The centre at 35% of the size puts the highlight toward the top left, fading to the base
    // colour at 65%.
    QRadialGradient shade(size * 0.35, size * 0.35, size * 0.65);
    shade.setColorAt(0, colour.lighter(150));
    shade.setColorAt(1, colour);
    painter.setBrush(shade);
    painter.setPen(QPen(colour.darker(140), 1));
    // For a size of 20 the disc spans 2.5 to 17.5, which keeps the 1-pixel outline inside the
    // pixmap.
    painter.drawEllipse(QRectF(2.5, 2.5, size - 5, size - 5));
    return pixmap;
}

} // namespace

const QIcon &StateIconImage(int index) {
    static const std::array<QIcon, 3> icons = {
        QIcon(Disc(20, QColor(40, 170, 60))),
        QIcon(Disc(20, QColor(240, 140, 20))),
        QIcon(Disc(20, QColor(150, 150, 150))),
    };
    // Out-of-range indexes are clamped: -1 gives icon 0 and 7 gives icon 2.
    return icons[static_cast<std::size_t>(std::clamp(index, 0, 2))];
}

const QIcon &ProgramIcon() {
    static const QIcon icon = [] {
        QIcon result;
        for (int size : {16, 32, 48}) result.addPixmap(ProgramIconPixmap(size));
        return result;
    }();
    return icon;
}

QPixmap ProgramIconPixmap(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(30, 90, 170));
    painter.setPen(Qt::NoPen);
    // For a size of 32 the outer body spans y 4.8 to 24; a light panel is drawn inside it and a
    // stand below it.
    painter.drawRoundedRect(QRectF(1, size * 0.15, size - 2, size * 0.6), size * 0.08, size * 0.08);
    painter.setBrush(QColor(220, 235, 250));
    painter.drawRect(QRectF(size * 0.15, size * 0.25, size * 0.7, size * 0.4));
    painter.setBrush(QColor(30, 90, 170));
    painter.drawRect(QRectF(size * 0.4, size * 0.75, size * 0.2, size * 0.12));
    return pixmap;
}

} // namespace talvo
