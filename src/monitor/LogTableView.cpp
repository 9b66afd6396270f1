#include "LogTableView.h"

#include "monitor/LogHeaderView.h"
#include "monitor/LogItemDelegate.h"

#include <QHeaderView>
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
// Heights remembered at most. Past that the one-line rows are forgotten first: a row not
// remembered is one line tall anyway, so the scroll bar does not move for them. Only when the
// taller rows alone pass the limit are they all measured again as they come into view.
constexpr qsizetype kMostKnownHeights = 4000;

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

void LogTableView::setLogModel(LogTableModel* model) {
    model_ = model;
    setModel(model);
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
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool extending = model_ && index.isValid() && event->button() == Qt::LeftButton &&
                           event->modifiers().testFlag(Qt::ShiftModifier);
    const int anchor = extending && hasAnchor_ ? model_->rowOfKey(anchorKey_) : -1;
    if (anchor < 0) {
        QTableView::mousePressEvent(event);
        if (model_ && index.isValid() && !event->modifiers().testFlag(Qt::ShiftModifier)) {
            anchorKey_ = model_->key(index.row());
            hasAnchor_ = true;
        }
        if (index.isValid() && event->button() == Qt::LeftButton)
            emit currentMovedByOperator();
        return;
    }
    const QItemSelection range(model_->index(std::min(anchor, index.row()), 0),
                               model_->index(std::max(anchor, index.row()), model_->columnCount() - 1));
    selectionModel()->select(range, event->modifiers().testFlag(Qt::ControlModifier)
                                        ? QItemSelectionModel::Select
                                        : QItemSelectionModel::ClearAndSelect);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    event->accept();
    emit pressed(index);
    emit currentMovedByOperator();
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

void LogTableView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        emit copyRequested();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Home && event->modifiers() == Qt::ControlModifier) {
        emit newestRequested();
        event->accept();
        return;
    }
    const QModelIndex before = currentIndex();
    QTableView::keyPressEvent(event);
    if (currentIndex() != before) {
        showCurrentRow();
        emit currentMovedByOperator();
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

size_t LogTableView::textHash(int row) const {
    size_t hash = 0;
    for (int column = 0; column < model_->columnCount(); ++column)
        hash = qHashMulti(hash, model_->index(row, column).data().toString());
    return hash;
}

void LogTableView::resizeRow(int row, int height) {
    QHeaderView* header = verticalHeader();
    if (header->sectionSize(row) != height)
        header->resizeSection(row, height);
    if (height != header->defaultSectionSize())
        measuredRows_.insert(row);
}

void LogTableView::fitVisibleRows() {
    if (fitting_ || !model_)
        return;
    const int rows = model_->rowCount();
    int row = rows > 0 ? rowAt(0) : -1;
    if (row < 0)
        return;
    QScopedValueRollback guard(fitting_, true);
    const HeldHeaderUpdates held(verticalHeader());
    const int minimum = verticalHeader()->defaultSectionSize();
    const int bottom = viewport()->height();
    int y = rowViewportPosition(row);
    if (knownHeights_.size() > kMostKnownHeights) {
        knownHeights_.removeIf([minimum](const std::pair<const qint64&, KnownHeight&>& known) {
            return known.second.height <= minimum;
        });
        if (knownHeights_.size() > kMostKnownHeights)
            knownHeights_.clear();
    }
    while (row < rows && y < bottom) {
        const qint64 key = model_->key(row);
        const size_t hash = textHash(row);
        auto known = knownHeights_.find(key);
        if (known == knownHeights_.end() || known->textHash != hash)
            known = knownHeights_.insert(key, {hash, std::max(minimum, sizeHintForRow(row))});
        resizeRow(row, known->height);
        y += known->height;
        ++row;
    }
}

void LogTableView::restoreRowHeights() {
    if (!model_)
        return;
    QHeaderView* header = verticalHeader();
    const HeldHeaderUpdates held(header);
    const int rows = header->count();
    const int height = header->defaultSectionSize();
    // Where each remembered line is now; every other row measured before goes back to one line.
    QList<qint64> keys;
    std::vector<int> knownHeights;
    keys.reserve(knownHeights_.size());
    knownHeights.reserve(static_cast<size_t>(knownHeights_.size()));
    for (auto known = knownHeights_.cbegin(); known != knownHeights_.cend(); ++known) {
        keys << known.key();
        knownHeights.push_back(known->height);
    }
    const std::vector<int> rowsOfKeys = model_->rowsOfKeys(keys);
    QHash<int, int> heights;
    for (size_t i = 0; i < rowsOfKeys.size(); ++i)
        if (const int row = rowsOfKeys[i]; row >= 0 && row < rows)
            heights.insert(row, knownHeights[i]);
    const QSet<int> previous = std::exchange(measuredRows_, {});
    for (int row : previous)
        if (row < rows && !heights.contains(row) && header->sectionSize(row) != height)
            header->resizeSection(row, height);
    for (auto known = heights.cbegin(); known != heights.cend(); ++known)
        resizeRow(known.key(), known.value());
}

void LogTableView::forgetMeasurements() {
    knownHeights_.clear();
    QHeaderView* header = verticalHeader();
    const HeldHeaderUpdates held(header);
    const int rows = header->count();
    const int height = header->defaultSectionSize();
    for (int row : measuredRows_)
        if (row < rows && header->sectionSize(row) != height)
            header->resizeSection(row, height);
    measuredRows_.clear();
}

bool LogTableView::atTop() const {
    return verticalScrollBar()->value() == verticalScrollBar()->minimum();
}

void LogTableView::placeRow(int row, int y) {
    updateGeometries(); // the scroll range for the rows as they are now
    verticalScrollBar()->setValue(verticalHeader()->sectionPosition(row) - y);
}

} // namespace monitor
