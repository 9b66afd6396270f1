/*
 * Horizontal header that keeps its columns filling the viewport's width in proportion to shares_,
 * indexed by logical column. applyShares turns the shares into pixel widths whenever shares are
 * set, the section count changes or the header is resized. sectionDragged answers an operator's
 * resize by taking the difference from neighbouring columns, then stores the resulting pixel
 * widths as the new shares, so later resizes keep those proportions. settingWidths_ is raised
 * while the class resizes sections itself, so the sectionResized signals those calls emit are not
 * taken for drags. paintSection lets the style draw the section's frame but paints the name and
 * the sort triangle itself.
 */
#include "LogHeaderView.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionHeader>

#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>

namespace monitor {

namespace {
constexpr int kPadding = 4;
constexpr int kArrowWidth = 7;
constexpr int kArrowGap = 2;
} // namespace

LogHeaderView::LogHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setMinimumSectionSize(kMinimumColumnWidth);
    setStretchLastSection(false);
    connect(this, &QHeaderView::sectionResized, this,
            [this](int logicalIndex, int, int newSize) { sectionDragged(logicalIndex, newSize); });
    connect(this, &QHeaderView::sectionCountChanged, this, &LogHeaderView::applyShares);
}

void LogHeaderView::setColumnShares(const std::vector<double>& shares) {
    shares_ = shares;
    applyShares();
}

void LogHeaderView::resizeEvent(QResizeEvent* event) {
    QHeaderView::resizeEvent(event);
    applyShares();
}

void LogHeaderView::applyShares() {
    const int columns = count();
    const int available = viewport()->width();
    // Fewer shares than columns, no columns or no width yet: the widths are left as they are.
    if (columns == 0 || int(shares_.size()) < columns || available <= 0)
        return;
    double sum = 0;
    for (int i = 0; i < columns; ++i)
        sum += shares_[size_t(i)];
    if (sum <= 0)
        return;
    // Round each share down and give what rounding left over to the rightmost column, so the
    // columns fill the width exactly.
    std::vector<int> widths(static_cast<size_t>(columns));
    int used = 0;
    // E.g. 500 px over shares 1, 1, 1: each gets 166, used is 498, and the rightmost column gets
    // 168. Minimum widths can push used past available, and the rightmost column then shrinks,
    // though never below the minimum.
    for (int i = 0; i < columns; ++i) {
        widths[size_t(i)] =
            std::max(kMinimumColumnWidth, int(std::floor(available * shares_[size_t(i)] / sum)));
        used += widths[size_t(i)];
    }
    // The rightmost column on screen, mapped back to its logical index, since widths is indexed
    // logically.
    const auto last = size_t(logicalIndex(columns - 1));
    widths[last] = std::max(kMinimumColumnWidth, widths[last] + available - used);
    // The resizeSection calls below emit sectionResized; the flag makes sectionDragged ignore
    // them.
    const QScopedValueRollback guard(settingWidths_, true);
    for (int i = 0; i < columns; ++i)
        if (sectionSize(i) != widths[size_t(i)])
            resizeSection(i, widths[size_t(i)]);
}

void LogHeaderView::sectionDragged(int logicalIndex, int newSize) {
    const int columns = count();
    const int available = viewport()->width();
    // With a single column there is no neighbour to give or take width.
    if (settingWidths_ || columns < 2 || available <= 0 || int(shares_.size()) < columns)
        return;
    // The nearest columns to its right (to its left, for the last one) give or take the
    // difference.
    const int visual = visualIndex(logicalIndex);
    std::vector<int> neighbours; // nearest first
    for (int v = visual + 1; v < columns; ++v)
        neighbours.push_back(this->logicalIndex(v));
    if (neighbours.empty())
        for (int v = visual - 1; v >= 0; --v)
            neighbours.push_back(this->logicalIndex(v));
    int othersWidth = 0;
    for (int i = 0; i < columns; ++i)
        if (i != logicalIndex)
            othersWidth += sectionSize(i);
    int neighboursWidth = 0;
    for (int logical : neighbours)
        neighboursWidth += sectionSize(logical);
    // E.g. 600 px over four 150 px columns, visual column 1 dragged to 200: its neighbours are
    // visual 2 and 3 (300 px), so room is 600 − (450 − 300) = 450, own stays 200 and excess is 50.
    // Visual column 2 drops to 100, and the new shares are 150, 200, 100, 150.
    const int room = available - (othersWidth - neighboursWidth); // own width plus neighbours
    const int own =
        std::clamp(newSize, kMinimumColumnWidth,
                   std::max(kMinimumColumnWidth, room - kMinimumColumnWidth * int(neighbours.size())));
    int excess = own + neighboursWidth - room; // what the neighbours must give up (< 0: take)
    {
        const QScopedValueRollback guard(settingWidths_, true);
        // The header already gave the dragged section newSize, so it needs resizing again only
        // when own was clamped.
        if (own != newSize)
            resizeSection(logicalIndex, own);
        for (int logical : neighbours) {
            if (excess == 0)
                break;
            const int width = sectionSize(logical);
            // A neighbour stops at the minimum width and passes the rest on to the next one; a
            // negative excess all goes to the nearest neighbour.
            const int next = std::max(kMinimumColumnWidth, width - excess);
            excess -= width - next;
            resizeSection(logical, next);
        }
    }
    for (int i = 0; i < columns; ++i)
        shares_[size_t(i)] = sectionSize(i);
}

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
    // Keeps the name and the arrow inside this section.
    painter->setClipRect(rect);

    QRect label = rect.adjusted(kPadding, 0, -kPadding, 0);
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex) {
        // A 7 px wide arrow is 4 px high.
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
        // The name's area ends before the arrow and the gap, so elision cuts the name there.
        label.setRight(label.right() - kArrowWidth - kArrowGap);
    }
    painter->setPen(palette().color(QPalette::WindowText));
    painter->setFont(font());
    painter->drawText(label, int(defaultAlignment()),
                      fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, label.width())));
    painter->restore();
}

} // namespace monitor
