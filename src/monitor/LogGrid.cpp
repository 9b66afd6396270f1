/*
 * Builds the log grid widget: a filter bar, a sortable read-only table view over a proxy over a
 * keyed table model, and a row-count footer, with copy, save, find and zoom shortcuts. refresh
 * reloads the model after a caller-supplied read, and while followsNewest_ is set it moves the
 * current row onto the data source's current record. Operator moves, a new sort and the new-lines
 * marker set or clear that flag. updateNewLines remembers the newest line that was on screen and
 * shows how many newer lines exist and which way they lie.
 */
#include "LogGrid.h"

#include "app/core/TsvText.h"
#include "monitor/GridColumn.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace monitor {

namespace {
// The proxy filters on this field's text, and kKeyField tells the model which field identifies a
// row.
const QString kFilterField = QStringLiteral("LOG_MSG");
const QString kKeyField = QStringLiteral("LOG_ID");
} // namespace

LogGrid::LogGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cxGrid1"));
    setAutoFillBackground(true); // covers what lies beneath in the client area

    bar_ = new LogGridBar(this);

    cxGrid1DBTableView1 = new LogTableView(this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));

    // The columns are parented to the view, which deletes them; their order here becomes the
    // model's column order.
    const GridColumn* const columns[] = {
        new GridColumn(QStringLiteral("cxGrid1DBTableView1LOG_ID"), QStringLiteral("LOG_ID"), 50, 0,
                       Qt::DescendingOrder, cxGrid1DBTableView1),
        new GridColumn(QStringLiteral("cxGrid1DBTableView1LOG_MSG"), QStringLiteral("LOG_MSG"), 500, -1,
                       Qt::AscendingOrder, cxGrid1DBTableView1),
        new GridColumn(QStringLiteral("cxGrid1DBTableView1LOG_TS"), QStringLiteral("LOG_TS"), 100, -1,
                       Qt::AscendingOrder, cxGrid1DBTableView1)};

    QStringList fields;
    std::vector<double> weights;
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    // Collects field names and width shares in column order. The column with sortIndex 0 (LOG_ID,
    // descending) sets the header's sort indicator, and if none has it the indicator stays at -1.
    for (const GridColumn* column : columns) {
        if (column->sortIndex() == 0) {
            sortColumn = static_cast<int>(fields.size());
            sortOrder = column->sortOrder();
        }
        fields << column->fieldName();
        weights.push_back(column->designWidth());
    }
    model_ = new LogTableModel(fields, kKeyField, this);
    model_->setObjectName(QStringLiteral("cxGrid1DBTableView1DataController"));
    proxy_ = new LogProxyModel(model_, this);
    cxGrid1DBTableView1->setModel(proxy_);
    // The indicator is set before sorting is enabled, because enabling sorting sorts at once by
    // the current indicator.
    cxGrid1DBTableView1->horizontalHeader()->setSortIndicator(sortColumn, sortOrder);
    cxGrid1DBTableView1->setSortingEnabled(true);
    cxGrid1DBTableView1->columnHeader()->setColumnShares(weights);

    // The grid stays read-only, but what the operator reads can be copied.
    copyAction_ = new QAction(QStringLiteral("Копирай"), cxGrid1DBTableView1);
    copyAction_->setObjectName(QStringLiteral("cxGrid1CopyAction"));
    copyAction_->setShortcut(QKeySequence::Copy);
    // WidgetShortcut binds Ctrl+C to the table view alone, so copying inside the filter edit stays
    // the edit's own.
    copyAction_->setShortcutContext(Qt::WidgetShortcut);
    cxGrid1DBTableView1->addAction(copyAction_);
    cxGrid1DBTableView1->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(copyAction_, &QAction::triggered, this, &LogGrid::copySelectedRows);
    connect(cxGrid1DBTableView1, &LogTableView::copyRequested, this, &LogGrid::copySelectedRows);
    // Kept for support: the console empties the log each time it connects.
    saveAction_ = new QAction(QStringLiteral("Запиши като…"), this);
    saveAction_->setObjectName(QStringLiteral("cxGrid1SaveAction"));
    saveAction_->setShortcut(QKeySequence::Save);
    // The action is added to both the grid and the view, so Ctrl+S works anywhere in the grid and
    // also appears in the view's context menu.
    saveAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(saveAction_);
    cxGrid1DBTableView1->addAction(saveAction_);
    connect(saveAction_, &QAction::triggered, this, &LogGrid::saveLog);

    footer_ = new LogGridFooter(cxGrid1DBTableView1, this);
    footer_->setObjectName(QStringLiteral("cxGrid1Footer"));
    footer_->setToolTip(QStringLiteral("Брой на показаните редове"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar_);
    layout->addWidget(cxGrid1DBTableView1, 1);
    layout->addWidget(footer_);

    // The rows get the keyboard first; the filter is one Tab (or Ctrl+F) away, and Escape
    // there comes back.
    setFocusProxy(cxGrid1DBTableView1);
    QWidget::setTabOrder(cxGrid1DBTableView1, bar_->filterEdit());
    // Selecting the filter text means typing replaces the old filter.
    addShortcut(QKeySequence::Find, [this] {
        bar_->filterEdit()->setFocus(Qt::ShortcutFocusReason);
        bar_->filterEdit()->selectAll();
    });
    connect(bar_, &LogGridBar::filterLeft, this,
            [this] { cxGrid1DBTableView1->setFocus(Qt::OtherFocusReason); });
    connect(bar_->newLinesMarker(), &QToolButton::clicked, this, &LogGrid::goToNewest);
    // Any key that puts the current row on the newest line makes it follow that line again.
    connect(cxGrid1DBTableView1, &LogTableView::currentMovedByOperator, this,
            [this](bool byKey) { followsNewest_ = byKey && isNewest(cxGrid1DBTableView1->currentIndex()); });
    // Scrolling can bring the newest line into view or out of it, so the new-lines marker is
    // recomputed on every scroll.
    connect(cxGrid1DBTableView1->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &LogGrid::updateNewLines);

    normalFont_ = cxGrid1DBTableView1->font();
    for (const QKeySequence& in :
         {QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)})
        addShortcut(in, [this] { zoomBy(1); });
    addShortcut(QKeySequence::ZoomOut, [this] { zoomBy(-1); });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { resetZoom(); });
    connect(cxGrid1DBTableView1, &LogTableView::zoomRequested, this, &LogGrid::zoomBy);

    // Both models are watched: the source for lines read, and the proxy for lines filtered in or
    // out.
    for (QAbstractItemModel* model :
         {static_cast<QAbstractItemModel*>(model_), static_cast<QAbstractItemModel*>(proxy_)}) {
        connect(model, &QAbstractItemModel::rowsInserted, this, &LogGrid::updateFooter);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &LogGrid::updateFooter);
        connect(model, &QAbstractItemModel::modelReset, this, &LogGrid::updateFooter);
        connect(model, &QAbstractItemModel::layoutChanged, this, &LogGrid::updateFooter);
    }
    connect(cxGrid1DBTableView1->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            &LogGrid::sortChanged);
    // After a filter change the followed record may have re-entered the proxy, so follow mode is
    // applied again before the rows and the marker are refitted.
    connect(bar_->filterEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        proxy_->setFilter(kFilterField, text);
        if (followsNewest_)
            followCurrentRecord();
        cxGrid1DBTableView1->fitVisibleRows();
        updateNewLines();
    });
    updateFooter();
}

void LogGrid::setDataSource(fb::TDataSource* source) {
    model_->setDataSource(source);
    followCurrentRecord();
    updateNewLines();
}

// reload reports whether any line came, went or changed, and the row heights are refitted only in
// that case.
void LogGrid::refresh(const std::function<void()>& read) {
    read();
    const bool changed = model_->reload(); // the lines that came, went or changed: no reset
    if (!cxGrid1DBTableView1->currentIndex().isValid())
        followsNewest_ = true; // the operator's line is gone (the log was emptied)
    if (followsNewest_)
        followCurrentRecord();
    if (changed)
        cxGrid1DBTableView1->fitVisibleRows();
    updateNewLines();
}

// Each shortcut is its own action on the grid with WidgetWithChildrenShortcut, so it fires while
// focus is anywhere inside the grid, the filter edit included.
void LogGrid::addShortcut(const QKeySequence& keys, const std::function<void()>& run) {
    auto* action = new QAction(this);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this, run);
}

void LogGrid::readSucceeded(const QDateTime& now) {
    // Hands the pulse tracker the LOG_TS of source row 0, the newest line, together with the time
    // of this read.
    pulse_.succeeded(now, model_->moment(0, QStringLiteral("LOG_TS")));
    updatePulse(now);
}

void LogGrid::readFailed(const QDateTime& now, bool connectionLost) {
    pulse_.failed(now, connectionLost);
    updatePulse(now);
}

void LogGrid::updatePulse(const QDateTime& now) {
    bar_->setPulse(pulse_.pulseText(now));
    bar_->setNotice(pulse_.noticeText());
}

// Compares against source row 0, so the newest line is recognised whatever the sort or filter.
bool LogGrid::isNewest(const QModelIndex& index) const {
    return index.isValid() && proxy_->mapToSource(index).row() == 0;
}

// Turns follow mode on and makes the newest line current, keeping the current column. If that line
// is the proxy's first row the view scrolls fully to the top, otherwise just far enough to show
// it, and a filtered-out newest line only scrolls to the top.
void LogGrid::goToNewest() {
    LogTableView* view = cxGrid1DBTableView1;
    followsNewest_ = true;
    const QModelIndex newest = proxy_->mapFromSource(model_->index(0, 0));
    if (newest.isValid()) {
        view->setCurrentQuietly(proxy_->index(newest.row(), std::max(0, view->currentIndex().column())),
                                true);
        if (newest.row() == 0)
            view->scrollToTop();
        else
            view->scrollTo(newest);
    } else {
        view->scrollToTop();
    }
    view->fitVisibleRows();
    updateNewLines();
}

// Moves the view's current index onto the model's current record, keeping the current column. When
// that record has no proxy row, nothing changes.
void LogGrid::followCurrentRecord() {
    LogTableView* view = cxGrid1DBTableView1;
    const QModelIndex record = proxy_->mapFromSource(model_->index(model_->currentRecordRow(), 0));
    if (!record.isValid())
        return; // none, or filtered out
    const QModelIndex current = view->currentIndex();
    const QModelIndex target = proxy_->index(record.row(), std::max(0, current.column()));
    // The grid's own selection: none, or the current line alone.
    const QItemSelection selection = view->selectionModel()->selection();
    // gridSelection holds when nothing is selected or the selection is exactly the current row;
    // selected holds when the selection is exactly the target row.
    const bool gridSelection = selection.isEmpty() || (selection.size() == 1 && current.isValid() &&
                                                       selection.first().top() == current.row() &&
                                                       selection.first().bottom() == current.row());
    const bool selected = selection.size() == 1 && selection.first().top() == target.row() &&
                          selection.first().bottom() == target.row();
    // For example, with the current row on the target and only that row selected, this returns. On
    // the same row with nothing selected it goes on, since gridSelection is true and selected is
    // false.
    if (target == current && (!gridSelection || selected))
        return; // already there: nothing to tell the view
    view->setCurrentQuietly(target, gridSelection);
}

// seenNewest_ marks the newest line that was on screen, and its source row counts the newer lines
// above it, so row 3 shows 3 new lines. It is moved to row 0 whenever the newest line is visible
// or the mark is invalid.
void LogGrid::updateNewLines() {
    const LogTableView* view = cxGrid1DBTableView1;
    const QModelIndex newest = proxy_->mapFromSource(model_->index(0, 0));
    const bool onScreen = newest.isValid() && view->visualRect(newest).intersects(view->viewport()->rect());
    if (onScreen || !seenNewest_.isValid())
        seenNewest_ = model_->index(0, 0);
    const int count = seenNewest_.isValid() ? seenNewest_.row() : 0; // the lines above it are newer
    if (count == 0 || onScreen) {
        bar_->setNewLines({});
        return;
    }
    // Where the newest line is from here: above the view or below it (sorted oldest first).
    const bool above = !newest.isValid() || newest.row() < view->rowAt(0);
    bar_->setNewLines((above ? QStringLiteral("↑ ") : QStringLiteral("↓ ")) + ReadPulse::newLinesText(count));
}

// The step is clamped to -5..10, and each step scales the normal font by 1.1. Step 3 gives 1.1^3 ≈
// 1.331, so 9 pt becomes about 12 pt. Pixel-sized fonts are scaled in pixels and kept at 6 px or
// more.
void LogGrid::zoomBy(int steps) {
    zoomStep_ = std::clamp(zoomStep_ + steps, -5, 10);
    QFont font = normalFont_;
    const double factor = std::pow(1.1, zoomStep_);
    if (normalFont_.pointSizeF() > 0)
        font.setPointSizeF(normalFont_.pointSizeF() * factor);
    else
        font.setPixelSize(std::max(6, int(std::lround(normalFont_.pixelSize() * factor))));
    cxGrid1DBTableView1->setFont(font); // the rows' heights follow (LogTableView::changeEvent)
    footer_->setFont(font);
}

void LogGrid::resetZoom() {
    // Zooming by the opposite of the current step returns to step 0 and the normal font.
    zoomBy(-zoomStep_);
}

void LogGrid::sortChanged() {
    // A new sort makes the top row the current one.
    LogTableView* view = cxGrid1DBTableView1;
    view->scrollToTop();
    followsNewest_ = true;
    if (proxy_->rowCount() > 0)
        view->setCurrentQuietly(proxy_->index(0, std::max(0, view->currentIndex().column())), true);
    view->fitVisibleRows();
    updateNewLines();
}

// With a filter the footer shows shown of total, for example 12 от 340; without one it shows only
// the count.
void LogGrid::updateFooter() {
    const int shown = proxy_->rowCount();
    footer_->setCellText(0, proxy_->filterText().isEmpty()
                                ? QString::number(shown)
                                : QStringLiteral("%1 от %2").arg(shown).arg(model_->rowCount()));
}

// Collects logical column indexes in the header's visual order, skipping hidden sections, so a
// copy follows the columns as the operator has arranged them.
QList<int> LogGrid::shownColumns() const {
    const QHeaderView* header = cxGrid1DBTableView1->horizontalHeader();
    QList<int> columns;
    for (int visual = 0; visual < header->count(); ++visual)
        if (!header->isSectionHidden(header->logicalIndex(visual)))
            columns << header->logicalIndex(visual);
    return columns;
}

// Selected proxy rows are sorted into display order before the copy, and an empty text leaves the
// clipboard as it was.
void LogGrid::copySelectedRows() const {
    QList<int> rows;
    for (const QModelIndex& selected : cxGrid1DBTableView1->selectionModel()->selectedRows())
        rows << selected.row();
    std::sort(rows.begin(), rows.end());
    const QString text = app::TsvText::lines(*proxy_, rows, shownColumns());
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

} // namespace monitor
