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
constexpr int kMinimumColumnWidth = 16;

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
    setHorizontalHeader(new LogHeaderView(this));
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

    QHeaderView* columns = horizontalHeader();
    columns->setSectionsMovable(true);
    columns->setSectionsClickable(true);
    columns->setSortIndicatorShown(true);
    columns->setStretchLastSection(false);
    columns->setHighlightSections(false);
    columns->setMinimumSectionSize(kMinimumColumnWidth);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(columns, &QHeaderView::sectionResized, this, &LogTableView::columnResized);

    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
}

void LogTableView::setModel(QAbstractItemModel* model) {
    if (QAbstractItemModel* old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QTableView::setModel(model);
    measured_.assign(static_cast<size_t>(model ? model->rowCount() : 0), 0);
    if (!model)
        return;
    // After the view's own handling of each change, which the header has taken in already.
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, &LogTableView::noteTopLine);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &LogTableView::noteTopLine);
    connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, &LogTableView::noteTopLine);
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { rowsCame(first, last); });
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { rowsWent(first, last); });
    connect(model, &QAbstractItemModel::dataChanged, this, &LogTableView::rowsChanged);
    connect(model, &QAbstractItemModel::layoutChanged, this, &LogTableView::rowsRearranged);
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        topLine_ = QPersistentModelIndex();
        measured_.assign(static_cast<size_t>(this->model()->rowCount()), 0);
        scheduleFit();
    });
}

void LogTableView::setColumnWeights(const std::vector<double>& weights) {
    weights_ = weights;
    applyColumnWidths();
}

void LogTableView::applyColumnWidths() {
    QHeaderView* header = horizontalHeader();
    const int count = header->count();
    if (count == 0 || static_cast<int>(weights_.size()) < count)
        return;
    const int available = viewport()->width();
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += weights_[static_cast<size_t>(i)];
    if (available <= 0 || sum <= 0)
        return;
    // Round each share and give what rounding left over to the rightmost column, so the
    // columns fill the width exactly.
    std::vector<int> widths(static_cast<size_t>(count));
    int used = 0;
    for (int i = 0; i < count; ++i) {
        widths[static_cast<size_t>(i)] =
            std::max(kMinimumColumnWidth,
                     static_cast<int>(std::floor(available * weights_[static_cast<size_t>(i)] / sum)));
        used += widths[static_cast<size_t>(i)];
    }
    const int last = header->logicalIndex(count - 1);
    widths[static_cast<size_t>(last)] =
        std::max(kMinimumColumnWidth, widths[static_cast<size_t>(last)] + available - used);
    bool changed = false;
    {
        QScopedValueRollback guard(settingWidths_, true);
        for (int i = 0; i < count; ++i) {
            if (header->sectionSize(i) != widths[static_cast<size_t>(i)]) {
                header->resizeSection(i, widths[static_cast<size_t>(i)]);
                changed = true;
            }
        }
    }
    if (changed) {
        forgetMeasurements();
        scheduleFit();
    }
}

void LogTableView::columnResized(int logicalIndex, int oldSize, int newSize) {
    Q_UNUSED(oldSize);
    if (settingWidths_)
        return;
    // The user dragged a column edge: the nearest columns to its right (to its left, for the
    // last one) give or take the difference, and the new widths become the shares from now on.
    QHeaderView* header = horizontalHeader();
    const int count = header->count();
    const int available = viewport()->width();
    if (count < 2 || available <= 0)
        return;
    const int visual = header->visualIndex(logicalIndex);
    std::vector<int> neighbours; // nearest first
    for (int v = visual + 1; v < count; ++v)
        neighbours.push_back(header->logicalIndex(v));
    if (neighbours.empty())
        for (int v = visual - 1; v >= 0; --v)
            neighbours.push_back(header->logicalIndex(v));
    int othersWidth = 0;
    for (int v = 0; v < count; ++v)
        if (header->logicalIndex(v) != logicalIndex)
            othersWidth += header->sectionSize(header->logicalIndex(v));
    int neighboursWidth = 0;
    for (int logical : neighbours)
        neighboursWidth += header->sectionSize(logical);
    const int room = available - (othersWidth - neighboursWidth); // own width plus neighbours
    const int own =
        std::clamp(newSize, kMinimumColumnWidth,
                   std::max(kMinimumColumnWidth, room - kMinimumColumnWidth * int(neighbours.size())));
    int excess = own + neighboursWidth - room; // what the neighbours must give up (< 0: take)
    {
        QScopedValueRollback guard(settingWidths_, true);
        if (own != newSize)
            header->resizeSection(logicalIndex, own);
        for (int logical : neighbours) {
            if (excess == 0)
                break;
            const int width = header->sectionSize(logical);
            const int next = std::max(kMinimumColumnWidth, width - excess);
            excess -= width - next;
            header->resizeSection(logical, next);
        }
    }
    for (int i = 0; i < count; ++i)
        weights_[static_cast<size_t>(i)] = header->sectionSize(i);
    forgetMeasurements();
    scheduleFit();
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
    applyColumnWidths();
    scheduleFit();
}

void LogTableView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
        forgetMeasurements();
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

void LogTableView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        emit copyRequested();
        event->accept();
        return;
    }
    const QModelIndex before = currentIndex();
    const bool homeOrEnd = event->key() == Qt::Key_Home || event->key() == Qt::Key_End;
    if (homeOrEnd && event->modifiers().testFlag(Qt::ControlModifier)) {
        // With Ctrl too, as without it: the selection follows (Ctrl alone would move the
        // current row and leave the selection behind).
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ControlModifier, event->text(),
                        event->isAutoRepeat(), ushort(event->count()));
        QTableView::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
    } else {
        QTableView::keyPressEvent(event);
    }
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
    measured_.resize(static_cast<size_t>(rows), 0);
    QScopedValueRollback guard(fitting_, true);
    const HeldHeaderUpdates held(verticalHeader());
    const int minimum = verticalHeader()->defaultSectionSize();
    const int bottom = viewport()->height();
    for (int y = rowViewportPosition(row); row < rows && y < bottom; ++row) {
        char& measured = measured_[static_cast<size_t>(row)];
        if (!measured) {
            const int height = std::max(minimum, sizeHintForRow(row));
            if (verticalHeader()->sectionSize(row) != height)
                verticalHeader()->resizeSection(row, height);
            measured = 1;
        }
        y += verticalHeader()->sectionSize(row);
    }
}

void LogTableView::forgetMeasurements() {
    QHeaderView* header = verticalHeader();
    const HeldHeaderUpdates held(header);
    const int rows = header->count();
    const int height = header->defaultSectionSize();
    for (size_t row = 0; row < measured_.size(); ++row) {
        if (measured_[row] && int(row) < rows && header->sectionSize(int(row)) != height)
            header->resizeSection(int(row), height);
        measured_[row] = 0;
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

void LogTableView::rowsCame(int first, int last) {
    if (first >= 0 && size_t(first) <= measured_.size())
        measured_.insert(measured_.begin() + first, size_t(last - first + 1), 0);
    keepTopLine();
    scheduleFit();
}

void LogTableView::rowsWent(int first, int last) {
    if (first >= 0 && size_t(last) < measured_.size())
        measured_.erase(measured_.begin() + first, measured_.begin() + last + 1);
    keepTopLine();
    scheduleFit();
}

void LogTableView::rowsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    for (int row = std::max(0, topLeft.row()); row <= bottomRight.row() && size_t(row) < measured_.size();
         ++row)
        measured_[static_cast<size_t>(row)] = 0;
    scheduleFit();
}

void LogTableView::rowsRearranged() {
    // The header moved the heights along with their rows; a row of another height than one
    // line's was measured.
    QHeaderView* header = verticalHeader();
    const int rows = model()->rowCount();
    const int height = header->defaultSectionSize();
    measured_.assign(static_cast<size_t>(rows), 0);
    for (int row = 0; row < rows && row < header->count(); ++row)
        measured_[static_cast<size_t>(row)] = header->sectionSize(row) != height;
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
