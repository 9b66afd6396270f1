#include "LogGrid.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QLabel>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>

namespace monitor {

namespace {
const QString kFilterField = QStringLiteral("LOG_MSG");
const QString kKeyField = QStringLiteral("LOG_ID");
} // namespace

LogGrid::LogGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cxGrid1"));
    setAutoFillBackground(true); // covers what lies beneath in the client area

    bar_ = new LogGridBar(this);

    cxGrid1Level1 = new QObject(this);
    cxGrid1Level1->setObjectName(QStringLiteral("cxGrid1Level1"));

    cxGrid1DBTableView1 = new LogTableView(this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1Level1->setProperty("gridView", QVariant::fromValue<QObject*>(cxGrid1DBTableView1));

    cxGrid1DBTableView1LOG_ID =
        new GridColumn(QStringLiteral("cxGrid1DBTableView1LOG_ID"), QStringLiteral("LOG_ID"), 50, 0,
                       Qt::DescendingOrder, cxGrid1DBTableView1);
    cxGrid1DBTableView1LOG_MSG =
        new GridColumn(QStringLiteral("cxGrid1DBTableView1LOG_MSG"), QStringLiteral("LOG_MSG"), 500, -1,
                       Qt::AscendingOrder, cxGrid1DBTableView1);
    cxGrid1DBTableView1LOG_TS =
        new GridColumn(QStringLiteral("cxGrid1DBTableView1LOG_TS"), QStringLiteral("LOG_TS"), 100, -1,
                       Qt::AscendingOrder, cxGrid1DBTableView1);
    columns_ = {cxGrid1DBTableView1LOG_ID, cxGrid1DBTableView1LOG_MSG, cxGrid1DBTableView1LOG_TS};

    QStringList fields;
    std::vector<double> weights;
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    for (size_t i = 0; i < columns_.size(); ++i) {
        fields << columns_[i]->fieldName();
        weights.push_back(columns_[i]->designWidth());
        if (columns_[i]->sortIndex() == 0) {
            sortColumn = static_cast<int>(i);
            sortOrder = columns_[i]->sortOrder();
        }
    }
    model_ = new LogTableModel(fields, kKeyField, this);
    model_->setObjectName(QStringLiteral("cxGrid1DBTableView1DataController"));
    cxGrid1DBTableView1->setLogModel(model_);
    cxGrid1DBTableView1->horizontalHeader()->setSortIndicator(sortColumn, sortOrder);
    cxGrid1DBTableView1->setSortingEnabled(true);
    cxGrid1DBTableView1->setColumnWeights(weights);

    // The grid stays read-only, but what the operator reads can be copied.
    copyAction_ = new QAction(QStringLiteral("Копирай"), cxGrid1DBTableView1);
    copyAction_->setObjectName(QStringLiteral("cxGrid1CopyAction"));
    copyAction_->setShortcut(QKeySequence::Copy);
    copyAction_->setShortcutContext(Qt::WidgetShortcut);
    cxGrid1DBTableView1->addAction(copyAction_);
    cxGrid1DBTableView1->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(copyAction_, &QAction::triggered, this, &LogGrid::copySelectedRows);
    connect(cxGrid1DBTableView1, &LogTableView::copyRequested, this, &LogGrid::copySelectedRows);
    // Kept for support: the console empties the log each time it connects.
    saveAction_ = new QAction(QStringLiteral("Запиши като…"), this);
    saveAction_->setObjectName(QStringLiteral("cxGrid1SaveAction"));
    saveAction_->setShortcut(QKeySequence::Save);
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
    addShortcut(QKeySequence::Find, [this] {
        bar_->filterEdit()->setFocus(Qt::ShortcutFocusReason);
        bar_->filterEdit()->selectAll();
    });
    connect(bar_, &LogGridBar::filterLeft, this,
            [this] { cxGrid1DBTableView1->setFocus(Qt::OtherFocusReason); });
    connect(cxGrid1DBTableView1, &LogTableView::newestRequested, this, &LogGrid::goToNewest);
    connect(bar_->newLinesMarker(), &QToolButton::clicked, this, &LogGrid::goToNewest);
    connect(cxGrid1DBTableView1, &LogTableView::currentMovedByOperator, this, [this] {
        followsNewest_ = false;
        operatorKey_ = model_->key(cxGrid1DBTableView1->currentIndex().row());
    });
    connect(cxGrid1DBTableView1->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &LogGrid::updateNewLines);

    normalFont_ = cxGrid1DBTableView1->font();
    for (const QKeySequence& in :
         {QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)})
        addShortcut(in, [this] { zoomBy(1); });
    addShortcut(QKeySequence::ZoomOut, [this] { zoomBy(-1); });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { resetZoom(); });
    connect(cxGrid1DBTableView1, &LogTableView::zoomRequested, this, &LogGrid::zoomBy);

    connect(model_, &LogTableModel::reloaded, this, [this] {
        if (!keepingPlace_)
            restorePlace(nullptr);
    });
    connect(model_, &QAbstractItemModel::modelReset, this, &LogGrid::updateFooter);
    // Whatever the operator selects stays selected, even the line the grid had selected.
    connect(cxGrid1DBTableView1, &QAbstractItemView::pressed, this, [this] { gridSelected_ = false; });
    connect(cxGrid1DBTableView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!selectingRows_)
            gridSelected_ = false;
    });
    connect(cxGrid1DBTableView1->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            &LogGrid::sortChanged);
    connect(bar_->filterEdit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { keepingPlace([&] { model_->setFilter(kFilterField, text); }); });
    updateFooter();
}

void LogGrid::setDataSource(fb::TDataSource* source) {
    model_->setDataSource(source);
}

void LogGrid::refresh(const std::function<void()>& read) {
    keepingPlace(read);
}

void LogGrid::addShortcut(const QKeySequence& keys, const std::function<void()>& run) {
    auto* action = new QAction(this);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this, run);
}

void LogGrid::readSucceeded(const QDateTime& now) {
    pulse_.succeeded(now, model_->moment(model_->newestDataSetRow(), QStringLiteral("LOG_TS")));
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

void LogGrid::goToNewest() {
    LogTableView* view = cxGrid1DBTableView1;
    followsNewest_ = true;
    const int newest = model_->currentRecordRow();
    const QScopedValueRollback selecting(selectingRows_, true);
    if (newest >= 0) {
        const QModelIndex index = model_->index(newest, std::max(0, view->currentIndex().column()));
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        gridSelected_ = true;
        selectRows({model_->key(newest)});
        if (newest == 0)
            view->scrollToTop();
        else
            view->scrollTo(index);
    } else {
        view->scrollToTop();
    }
    view->fitVisibleRows();
    updateNewLines();
}

void LogGrid::updateNewLines() {
    const LogTableView* view = cxGrid1DBTableView1;
    const bool onScreen = newestRow_ >= 0 && newestRow_ < model_->rowCount() &&
                          view->visualRect(model_->index(newestRow_, 0)).intersects(view->viewport()->rect());
    if (onScreen || !seenNewest_) {
        const int newest = model_->newestDataSetRow();
        seenNewest_ = newest >= 0;
        seenNewestKey_ = model_->dataSetKey(newest);
    }
    const int count = seenNewest_ ? model_->linesNewerThan(seenNewestKey_) : 0;
    if (count == 0 || onScreen) {
        bar_->setNewLines({});
        return;
    }
    // Where the newest line is from here: above the view or below it (sorted oldest first).
    const bool above = newestRow_ < 0 || newestRow_ < view->rowAt(0);
    bar_->setNewLines((above ? QStringLiteral("↑ ") : QStringLiteral("↓ ")) + ReadPulse::newLinesText(count));
}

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
    zoomBy(-zoomStep_);
}

LogGrid::ReadingPlace LogGrid::currentPlace() const {
    const LogTableView* view = cxGrid1DBTableView1;
    ReadingPlace place;
    place.atTop = view->atTop();
    const int top = model_->rowCount() > 0 ? view->rowAt(0) : -1;
    if (!place.atTop && top >= 0) {
        place.hasTopRow = true;
        place.topKey = model_->key(top);
        place.topY = view->rowViewportPosition(top);
    }
    for (const QModelIndex& selected : view->selectionModel()->selectedRows())
        place.selectedKeys << model_->key(selected.row());
    place.selectionFollowsCurrent = place.selectedKeys.isEmpty() || gridSelected_;
    return place;
}

void LogGrid::keepingPlace(const std::function<void()>& change) {
    const ReadingPlace place = currentPlace();
    std::exception_ptr failure;
    {
        QScopedValueRollback guard(keepingPlace_, true);
        LogTableModel::ReloadHold hold(*model_);
        try {
            change();
        } catch (...) {
            failure = std::current_exception();
        }
    } // the one reload
    restorePlace(&place);
    if (failure)
        std::rethrow_exception(failure);
}

void LogGrid::restorePlace(const ReadingPlace* place) {
    LogTableView* view = cxGrid1DBTableView1;
    view->restoreRowHeights();
    if (place && place->atTop) {
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
    } else if (place && place->hasTopRow) {
        if (const int row = model_->rowOfKey(place->topKey); row >= 0)
            view->placeRow(row, place->topY);
    }

    // The current row is the dataset's current record wherever the sort puts it, and the
    // view stays where it is.
    const bool autoScroll = view->hasAutoScroll();
    view->setAutoScroll(false);
    const QScopedValueRollback selecting(selectingRows_, true);
    newestRow_ = model_->currentRecordRow();
    int current = newestRow_;
    if (!followsNewest_) {
        if (const int own = model_->rowOfKey(operatorKey_); own >= 0)
            current = own;
        else
            followsNewest_ = true; // their line is gone (the log was emptied)
    }
    const int column = std::max(0, view->currentIndex().column());
    if (current >= 0)
        view->selectionModel()->setCurrentIndex(model_->index(current, column),
                                                QItemSelectionModel::NoUpdate);
    if (!place || place->selectionFollowsCurrent) {
        gridSelected_ = current >= 0;
        selectRows(gridSelected_ ? QList<qint64>{model_->key(current)} : QList<qint64>{});
    } else {
        selectRows(place->selectedKeys);
    }
    view->setAutoScroll(autoScroll);
    view->fitVisibleRows();
    updateNewLines();
}

void LogGrid::selectRows(const QList<qint64>& keys) {
    std::vector<int> rows = model_->rowsOfKeys(keys);
    std::sort(rows.begin(), rows.end());
    // One range for each run of adjacent rows: a whole log selected is one range, not one a row.
    QItemSelection selection;
    const int lastColumn = model_->columnCount() - 1;
    for (auto first = std::lower_bound(rows.begin(), rows.end(), 0); first != rows.end();) {
        auto last = first;
        while (std::next(last) != rows.end() && *std::next(last) <= *last + 1)
            ++last;
        selection.select(model_->index(*first, 0), model_->index(*last, lastColumn));
        first = std::next(last);
    }
    cxGrid1DBTableView1->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void LogGrid::sortChanged() {
    // A new sort makes the top row the current one.
    LogTableView* view = cxGrid1DBTableView1;
    const QScopedValueRollback selecting(selectingRows_, true);
    view->restoreRowHeights();
    view->scrollToTop();
    gridSelected_ = model_->rowCount() > 0;
    followsNewest_ = true;
    if (gridSelected_)
        view->setCurrentIndex(model_->index(0, std::max(0, view->currentIndex().column())));
    newestRow_ = model_->currentRecordRow();
    view->fitVisibleRows();
    updateNewLines();
}

void LogGrid::updateFooter() {
    const int shown = model_->rowCount();
    footer_->setCellText(0, model_->filterText().isEmpty()
                                ? QString::number(shown)
                                : QStringLiteral("%1 от %2").arg(shown).arg(model_->totalRowCount()));
}

QString LogGrid::text(int row, const QString& fieldName) const {
    for (int column = 0; column < model_->columnCount(); ++column)
        if (model_->fieldName(column) == fieldName)
            return model_->index(row, column).data().toString();
    return {};
}

QList<int> LogGrid::shownColumns() const {
    const QHeaderView* header = cxGrid1DBTableView1->horizontalHeader();
    QList<int> columns;
    for (int visual = 0; visual < header->count(); ++visual)
        if (!header->isSectionHidden(header->logicalIndex(visual)))
            columns << header->logicalIndex(visual);
    return columns;
}

QString LogGrid::selectedRowsText() const {
    QList<int> rows;
    for (const QModelIndex& selected : cxGrid1DBTableView1->selectionModel()->selectedRows())
        rows << selected.row();
    std::sort(rows.begin(), rows.end());
    return model_->rowsText(rows, shownColumns());
}

void LogGrid::copySelectedRows() const {
    const QString text = selectedRowsText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

} // namespace monitor
