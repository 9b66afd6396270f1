#include "LogTableView.h"

#include "monitor/LogHeaderView.h"
#include "monitor/LogItemDelegate.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace monitor {

namespace {

// While it lives, the row header takes new heights without working out every row's position
// anew after each one (which it does while its updates are on); the positions are worked out
// once, when next asked for.
class HeldHeaderUpdates {
public:
    explicit HeldHeaderUpdates(QHeaderView* header) : header_(header), held_(header->updatesEnabled()) {
        if (held_)
            header_->setUpdatesEnabled(false);
    }
    ~HeldHeaderUpdates() {
        if (held_)
            header_->setUpdatesEnabled(true);
    }
    HeldHeaderUpdates(const HeldHeaderUpdates&) = delete;
    HeldHeaderUpdates& operator=(const HeldHeaderUpdates&) = delete;

private:
    QHeaderView* header_;
    bool held_;
};
} // namespace

LogTableView::LogTableView(QWidget* parent) : QTableView(parent) {
    auto* columns = new LogHeaderView(this);
    setHorizontalHeader(columns);
    // Tab and Shift+Tab leave the grid instead of moving from cell to cell.
    setTabKeyNavigation(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setWordWrap(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A wrapped message may be taller than the window: scroll through it, not past it.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setCornerButtonEnabled(false);
    setItemDelegate(new LogItemDelegate(this));

    columns->setSectionsMovable(true);
    columns->setSectionsClickable(true);
    columns->setSortIndicatorShown(true);
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // New widths wrap the texts anew.
    connect(columns, &QHeaderView::sectionResized, this, &LogTableView::scheduleFit);

    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
}

void LogTableView::setModel(QAbstractItemModel* model) {
    if (QAbstractItemModel* old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QTableView::setModel(model);
    if (!model)
        return;
    // After the view's own handling of each change, which the header has taken in already.
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, &LogTableView::noteTopLine);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &LogTableView::noteTopLine);
    connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, &LogTableView::noteTopLine);
    connect(model, &QAbstractItemModel::rowsInserted, this, &LogTableView::linesMoved);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &LogTableView::linesMoved);
    connect(model, &QAbstractItemModel::layoutChanged, this, &LogTableView::linesMoved);
    connect(model, &QAbstractItemModel::dataChanged, this, &LogTableView::scheduleFit);
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        topLine_ = QPersistentModelIndex();
        scheduleFit();
    });
}

void LogTableView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex before = currentIndex();
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid() &&
        (currentIndex() != before || !event->modifiers().testFlag(Qt::ShiftModifier)))
        emit currentMovedByOperator(false);
}

void LogTableView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    scheduleFit();
}

void LogTableView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
        scheduleFit();
    }
}

void LogTableView::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    if (dy != 0)
        fitVisibleRows();
}

QModelIndex LogTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // Rows are selected whole: Home and End go to the first and the last line, not to a cell.
    if ((action == MoveHome || action == MoveEnd) && model() && model()->rowCount() > 0)
        return model()->index(action == MoveHome ? 0 : model()->rowCount() - 1,
                              std::max(0, currentIndex().column()));
    return QTableView::moveCursor(action, modifiers);
}

QItemSelectionModel::SelectionFlags LogTableView::selectionCommand(const QModelIndex& index,
                                                                   const QEvent* event) const {
    // Ctrl+Home and Ctrl+End select as Home and End do: Ctrl alone would move the current row
    // and leave the selection behind.
    if (event && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End) &&
            key->modifiers().testFlag(Qt::ControlModifier)) {
            const QKeyEvent plain(QEvent::KeyPress, key->key(), key->modifiers() & ~Qt::ControlModifier);
            return QTableView::selectionCommand(index, &plain);
        }
    }
    return QTableView::selectionCommand(index, event);
}

void LogTableView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        emit copyRequested();
        event->accept();
        return;
    }
    const QModelIndex before = currentIndex();
    QTableView::keyPressEvent(event);
    if (currentIndex() != before) {
        showCurrentRow();
        emit currentMovedByOperator(true);
    }
}

void LogTableView::showCurrentRow() {
    // The view scrolled to the row by the heights it knew; the rows that came into sight were
    // measured on the way and may be taller, which can push the row out again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        fitVisibleRows();
        updateGeometries();
        const QRect row = visualRect(currentIndex());
        if (!row.isValid() || (row.top() >= 0 && row.bottom() < viewport()->height()) ||
            row.height() >= viewport()->height())
            return;
        scrollTo(currentIndex());
    }
}

void LogTableView::wheelEvent(QWheelEvent* event) {
    if (!event->modifiers().testFlag(Qt::ControlModifier)) {
        QTableView::wheelEvent(event);
        return;
    }
    wheelAngle_ += event->angleDelta().y();
    const int steps = wheelAngle_ / QWheelEvent::DefaultDeltasPerStep;
    wheelAngle_ -= steps * QWheelEvent::DefaultDeltasPerStep;
    if (steps != 0)
        emit zoomRequested(steps);
    event->accept();
}

void LogTableView::scheduleFit() {
    if (fitPending_)
        return;
    fitPending_ = true;
    QTimer::singleShot(0, this, [this] {
        fitPending_ = false;
        fitVisibleRows();
    });
}

void LogTableView::fitVisibleRows() {
    if (fitting_ || !model())
        return;
    const int rows = model()->rowCount();
    int row = rows > 0 ? rowAt(0) : -1;
    if (row < 0)
        return;
    QScopedValueRollback guard(fitting_, true);
    const HeldHeaderUpdates held(verticalHeader());
    const int minimum = verticalHeader()->defaultSectionSize();
    const int bottom = viewport()->height();
    for (int y = rowViewportPosition(row); row < rows && y < bottom; ++row) {
        const int height = std::max(minimum, sizeHintForRow(row));
        if (verticalHeader()->sectionSize(row) != height)
            verticalHeader()->resizeSection(row, height);
        y += verticalHeader()->sectionSize(row);
    }
}

void LogTableView::noteTopLine() {
    // At the top the view stays there, and what comes appears above.
    topLine_ = QPersistentModelIndex();
    if (atTop() || !model() || model()->rowCount() == 0)
        return;
    const int top = rowAt(0);
    if (top < 0)
        return;
    topLine_ = model()->index(top, 0);
    topLineY_ = rowViewportPosition(top);
}

void LogTableView::keepTopLine() {
    if (topLine_.isValid())
        placeRow(topLine_.row(), topLineY_);
    topLine_ = QPersistentModelIndex();
}

void LogTableView::linesMoved() {
    // The header moved the heights along with their rows.
    keepTopLine();
    scheduleFit();
}

void LogTableView::setCurrentQuietly(const QModelIndex& index, bool select) {
    const bool autoScroll = hasAutoScroll();
    setAutoScroll(false);
    selectionModel()->setCurrentIndex(index,
                                      select ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                             : QItemSelectionModel::NoUpdate);
    setAutoScroll(autoScroll);
}

bool LogTableView::atTop() const {
    return verticalScrollBar()->value() == verticalScrollBar()->minimum();
}

void LogTableView::placeRow(int row, int y) {
    updateGeometries(); // the scroll range for the rows as they are now
    verticalScrollBar()->setValue(verticalHeader()->sectionPosition(row) - y);
}

} // namespace monitor
