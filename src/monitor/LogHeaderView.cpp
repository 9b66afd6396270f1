#include "LogHeaderView.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionHeader>

#include <algorithm>

namespace monitor {

namespace {
constexpr int kPadding = 4;
constexpr int kArrowWidth = 7;
constexpr int kArrowGap = 2;
} // namespace

LogHeaderView::LogHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

void LogHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid())
        return;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    initStyleOptionForIndex(&opt, logicalIndex);
    opt.rect = rect;
    const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    // The section's background and borders only; the name and the arrow are drawn here.
    opt.text.clear();
    opt.sortIndicator = QStyleOptionHeader::None;
    painter->save();
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    painter->restore(); // the style may leave a clip of its own behind
    painter->save();
    painter->setClipRect(rect);

    QRect label = rect.adjusted(kPadding, 0, -kPadding, 0);
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex) {
        const int height = kArrowWidth / 2 + 1;
        const QRectF arrow(label.right() - kArrowWidth + 1, rect.center().y() - height / 2.0, kArrowWidth,
                           height);
        QPainterPath triangle;
        if (sortIndicatorOrder() == Qt::DescendingOrder) {
            triangle.moveTo(arrow.topLeft());
            triangle.lineTo(arrow.topRight());
            triangle.lineTo(arrow.center().x(), arrow.bottom());
        } else {
            triangle.moveTo(arrow.bottomLeft());
            triangle.lineTo(arrow.bottomRight());
            triangle.lineTo(arrow.center().x(), arrow.top());
        }
        triangle.closeSubpath();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(triangle, palette().color(QPalette::WindowText));
        label.setRight(label.right() - kArrowWidth - kArrowGap);
    }
    painter->setPen(palette().color(QPalette::WindowText));
    painter->setFont(font());
    painter->drawText(label, int(defaultAlignment()),
                      fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, label.width())));
    painter->restore();
}

} // namespace monitor
