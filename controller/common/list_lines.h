// The lines of the program's lists and trees, which the platform's styles do
// not all draw: grid lines between the rows and columns of an item list, with
// room above and below a row's check box, and the dotted lines, the "+"/"-"
// buttons and the lines at the root of a tree.
#pragma once

#include <QColor>

class QTreeView;

namespace talvo {

inline constexpr QRgb kGridLineColour = qRgb(0xd0, 0xd0, 0xd0);
inline constexpr QRgb kTreeLineColour = qRgb(0x80, 0x80, 0x80);
// Space kept free above and below a row's contents, in pixels.
inline constexpr int kRowPadding = 2;

// A line right of every cell and below every row of `list`.
void ShowGridLines(QTreeView &list);

// Dotted lines from every node to its children and siblings, a box with "+"
// or "-" before every node that has children, the root included.
void DrawTreeLines(QTreeView &tree);

} // namespace talvo
