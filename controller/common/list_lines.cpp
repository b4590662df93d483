#include "common/list_lines.h"

#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTreeView>

#include <memory>

namespace talvo {
namespace {

// The style of the tree: the program's style, except that branches are drawn
// by the "Windows" style, which draws lines and buttons where others draw
// arrows or nothing, and that a selected node's highlight leaves its branch
// alone, so that its button stays readable.
class TreeLineStyle : public QProxyStyle {
public:
    TreeLineStyle() : lines_(QStyleFactory::create(QStringLiteral("Windows"))) {}

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *answer) const override {
        if (hint == SH_ItemView_ShowDecorationSelected) return 0;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override {
        if (element != PE_IndicatorBranch || lines_ == nullptr) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        QStyleOption branch(*option);
        branch.palette.setColor(QPalette::Dark, QColor(kTreeLineColour));
        lines_->drawPrimitive(element, &branch, painter, widget);
    }

private:
    std::unique_ptr<QStyle> lines_;
};

} // namespace

void ShowGridLines(QTreeView &list) {
    list.setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid %1; border-width: 0 1px 1px 0;"
                                      " padding: %2px 0; }")
                           .arg(QColor(kGridLineColour).name())
                           .arg(kRowPadding));
}

void DrawTreeLines(QTreeView &tree) {
    auto *style = new TreeLineStyle;
    style->setParent(&tree); // a widget does not own the style it is given
    tree.setStyle(style);
    tree.setRootIsDecorated(true);
}

} // namespace talvo
