/*
 * Paints a one-line summary strip under a QTableView, one text per logical column kept in texts_,
 * each drawn over the span its column has on screen at that moment. It listens to the view's
 * horizontal header, so resizing, moving or re-laying-out columns repaints it. A paint maps the
 * viewport's origin into the footer, draws a separator at the right edge of each visible column in
 * on-screen order, and right-aligns each text in its cell. A text too wide for its cell spreads
 * left-aligned over the empty cells that follow it, and is elided from the left if it still does
 * not fit.
 */
#include "LogGridFooter.h"

#include <QHeaderView>
#include <QPainter>

namespace monitor {

namespace {
constexpr int kTextMargin = 4;
} // namespace

LogGridFooter::LogGridFooter(QTableView* view, QWidget* parent) : QWidget(parent), view_(view) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QHeaderView* header = view_->horizontalHeader();
    auto repaint = [this] { update(); };
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
}

void LogGridFooter::setCellText(int logicalColumn, const QString& text) {
    if (logicalColumn < 0)
        return;
    // The vector grows on demand; any columns skipped in between hold empty strings, which paint
    // nothing.
    if (static_cast<int>(texts_.size()) <= logicalColumn)
        texts_.resize(static_cast<size_t>(logicalColumn) + 1);
    // An unchanged text costs no repaint.
    if (texts_[static_cast<size_t>(logicalColumn)] == text)
        return;
    texts_[static_cast<size_t>(logicalColumn)] = text;
    update();
}

QString LogGridFooter::cellText(int logicalColumn) const {
    return logicalColumn >= 0 && logicalColumn < static_cast<int>(texts_.size())
               ? texts_[static_cast<size_t>(logicalColumn)]
               : QString();
}

QSize LogGridFooter::sizeHint() const {
    // One text line plus 8 pixels of padding; the Fixed vertical policy keeps the footer at
    // exactly this height.
    return {100, fontMetrics().height() + 8};
}

void LogGridFooter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& pal = palette();
    painter.fillRect(rect(), pal.color(QPalette::Window));
    painter.setPen(pal.color(QPalette::Mid));
    painter.drawLine(rect().topLeft(), rect().topRight());
    QHeaderView* header = view_->horizontalHeader();
    // Cells start where the view's viewport starts.
    QWidget* common = window();
    // Going through the shared top-level window works wherever the footer and the viewport sit in
    // the widget tree: with the viewport 2 px inside a view that starts at the footer's own x,
    // left is 2.
    const int left = mapFrom(common, view_->viewport()->mapTo(common, QPoint(0, 0))).x();
    auto cellRect = [&](int logical) {
        return QRect(left + header->sectionViewportPosition(logical), 0, header->sectionSize(logical),
                     height());
    };
    std::vector<int> shown; // logical columns, left to right
    // Visual order gives the on-screen left-to-right sequence even after columns were moved;
    // hidden sections are skipped.
    for (int visual = 0; visual < header->count(); ++visual)
        if (!header->isSectionHidden(header->logicalIndex(visual)))
            shown.push_back(header->logicalIndex(visual));
    painter.setPen(pal.color(QPalette::Mid));
    for (int logical : shown)
        painter.drawLine(cellRect(logical).topRight(), cellRect(logical).bottomRight());
    painter.setPen(pal.color(QPalette::WindowText));
    const QFontMetrics metrics = painter.fontMetrics();
    for (size_t i = 0; i < shown.size(); ++i) {
        const QString text = cellText(shown[i]);
        if (text.isEmpty())
            continue;
        QRect cell = cellRect(shown[i]);
        Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter;
        const int needed = metrics.horizontalAdvance(text) + 2 * kTextMargin;
        // E.g. a text needing 90 px in a 60 px cell, followed by an empty 50 px cell, gets 110 px
        // and turns left-aligned; a following cell with text of its own stops the spread.
        for (size_t next = i + 1;
             cell.width() < needed && next < shown.size() && cellText(shown[next]).isEmpty(); ++next) {
            cell.setRight(cellRect(shown[next]).right());
            alignment = Qt::AlignLeft | Qt::AlignVCenter;
        }
        // Left elision keeps the end of the text, cutting its start.
        painter.drawText(cell.adjusted(kTextMargin, 0, -kTextMargin, 0), alignment,
                         metrics.elidedText(text, Qt::ElideLeft, cell.width() - 2 * kTextMargin));
    }
}

} // namespace monitor
