// What a list or tree looks like once drawn (the viewport rendered to an
// image): its grid lines, the room around what a cell shows, and the lines
// and buttons of a tree's branches.
#pragma once

#include <QColor>
#include <QImage>
#include <QModelIndex>
#include <QPoint>

class QTreeView;

namespace talvo::testing {

// The viewport of `view`, drawn now. Selection and current item are cleared
// first, so that every cell shows on the plain background.
QImage DrawnViewport(QTreeView &view);

// Pixels of `colour` on the straight line from `from` to `to` (both
// included; the line runs along x or along y).
int PixelsOf(const QImage &image, QPoint from, QPoint to, QRgb colour);

struct CellRoom {
    bool line_right = false;  // a grid line along the cell's right edge
    bool line_below = false;  // and along its bottom edge
    int above = 0;            // rows of plain background above what the cell shows
    int below = 0;            // and below it, up to the grid line
};
// How the cell `index` of `view` is drawn, with grid lines of `grid`.
CellRoom RoomOf(QTreeView &view, const QModelIndex &index, QRgb grid);

struct BranchLines {
    int button_edge = 0;  // pixels of the "+"/"-" box's left edge
    int down = 0;         // pixels of the line down to the next sibling
    int across = 0;       // pixels of the line across to the node
};
// The branch drawn before node `index` of `tree`, in lines of `colour`.
BranchLines BranchOf(QTreeView &tree, const QModelIndex &index, QRgb colour);

} // namespace talvo::testing
