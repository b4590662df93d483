/*
 * Renders a tree view's viewport to an image and counts pixels of one colour along horizontal or
 * vertical runs, so tests can check grid lines, blank rows around a cell's content and a tree's
 * branch lines. RoomOf and BranchOf each take a fresh image from DrawnViewport, place their runs
 * from visualRect and indentation, and count with PixelsOf.
 */
#include "drawn_lines.h"

#include <QItemSelectionModel>
#include <QTreeView>

#include <algorithm>

namespace talvo::testing {

// An invalid current index with NoUpdate drops the focus frame; RGB32 gives pixel() one layout
// whatever format the grab had.
QImage DrawnViewport(QTreeView &view) {
    view.clearSelection();
    view.selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int PixelsOf(const QImage &image, QPoint from, QPoint to, QRgb colour) {
    int count = 0;
    const int steps = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
    for (int step = 0; step <= steps; ++step) {
        // Steps one pixel along the longer axis: (10,5) to (13,5) gives steps 3, checking x = 10
        // to 13; std::max(steps, 1) lets a one-point run avoid dividing by zero.
        const QPoint at(from.x() + (to.x() - from.x()) * step / std::max(steps, 1),
                        from.y() + (to.y() - from.y()) * step / std::max(steps, 1));
        if (image.valid(at) && (image.pixel(at) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++count;
    }
    return count;
}

CellRoom RoomOf(QTreeView &view, const QModelIndex &index, QRgb grid) {
    const QImage image = DrawnViewport(view);
    const QRect cell = view.visualRect(index);
    CellRoom room;
    // The right column must match over height() pixels; the bottom row stops at right() - 1
    // (width() - 1 pixels), leaving the corner to the right line.
    room.line_right = PixelsOf(image, QPoint(cell.right(), cell.top()), cell.bottomRight(), grid) == cell.height();
    room.line_below = PixelsOf(image, cell.bottomLeft(), QPoint(cell.right() - 1, cell.bottom()), grid) == cell.width() - 1;
    // Rows inside the lines that hold nothing but the background.
    const QRgb background = view.viewport()->palette().color(QPalette::Base).rgb();
    auto plain = [&](int y) { return PixelsOf(image, QPoint(cell.left(), y), QPoint(cell.right() - 1, y), background) == cell.width() - 1; };
    while (cell.top() + room.above < cell.bottom() && plain(cell.top() + room.above)) ++room.above;
    while (cell.bottom() - 1 - room.below > cell.top() && plain(cell.bottom() - 1 - room.below)) ++room.below;
    return room;
}

BranchLines BranchOf(QTreeView &tree, const QModelIndex &index, QRgb colour) {
    const QImage image = DrawnViewport(tree);
    const QRect node = tree.visualRect(index);
    // The strip just left of the node; down and across start 5 pixels from its centre to skip the
    // +/- box.
    const QRect branch(node.left() - tree.indentation(), node.top(), tree.indentation(), node.height());
    const QPoint mid(branch.x() + branch.width() / 2, branch.y() + branch.height() / 2);
    BranchLines lines;
    lines.button_edge = PixelsOf(image, QPoint(mid.x() - 4, mid.y() - 4), QPoint(mid.x() - 4, mid.y() + 4), colour);
    lines.down = PixelsOf(image, QPoint(mid.x(), mid.y() + 5), QPoint(mid.x(), branch.bottom()), colour);
    lines.across = PixelsOf(image, QPoint(mid.x() + 5, mid.y()), QPoint(branch.right(), mid.y()), colour);
    return lines;
}

} // namespace talvo::testing
