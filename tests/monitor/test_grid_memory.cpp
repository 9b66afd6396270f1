// The log grid over lines built in memory, no server: the columns' shares of the width, the
// rows measured only on screen, zoom, a grid that edits nothing, sort and filter across a
// refresh, the line at the top kept in place as lines come, the keyboard's place across new
// lines, Home and End, the way to the filter, the current row that follows the newest line,
// the new-lines marker, and a refresh that brings nothing new costing the view nothing.

#include "MemoryCells.h"
#include "ShownRows.h"
#include "ViewSettled.h"
#include "monitor/LogGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <memory>

using monitortest::idAt;
using monitortest::MemoryCells;
using monitortest::textAt;

namespace {

// A line's text by its LOG_ID.
using Texts = std::function<QString(qint64 id)>;

// Every third line wraps over several text lines.
QString wrappedEveryThird(qint64 id) {
    QString text = QStringLiteral("ред %1 ").arg(id);
    if (id % 3 == 0)
        text += QStringLiteral("превалутиране на сумите в таблица ФАКТУРИ ").repeated(8);
    return text;
}

// Bulgarian words, `length` characters of them.
QString words(int length) {
    return QStringLiteral("превалутиране сума фактура таблица лева евро ред ")
        .repeated(length / 49 + 1)
        .left(length);
}

} // namespace

class GridMemoryTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void columnsShareTheWidth_data();
    void columnsShareTheWidth();
    void sideBySideRowsStayOneLine();
    void zoomScalesTextAndRows();
    void gridIsReadOnly();
    void longMessageWrappedWholeOnlyVisibleRowsMeasured();
    void sortByHeaderSurvivesRefresh();
    void filterSurvivesRefresh();
    void emptiedLogEmptiesTheGrid();
    void scrolledAwayTheTopLineStays_data();
    void scrolledAwayTheTopLineStays();
    void changedLineMeasuredAgain();
    void atTheTopNewLinesAppearAbove();
    void keyboardKeepsItsLineAcrossNewLines();
    void homeAndEndGoToTheLinesAsShown_data();
    void homeAndEndGoToTheLinesAsShown();
    void keyboardReachesTheFilter();
    void markerCountsNewLinesAndGoesToTheNewest();

private:
    // Lines 1 to `newest` read again, newest first, as every refresh reads them.
    void refreshUpTo(qint64 newest, const Texts& texts = wrappedEveryThird);
    // Lines with these texts, the first the oldest (LOG_ID 1).
    void showLines(const QStringList& oldestFirst);
    // Waits until geometry changes and the deferred fitting of rows have run.
    [[nodiscard]] bool settle() const;
    // The grid at this size, settled.
    [[nodiscard]] bool showAt(int width, int height);
    // The grid the active window, the keyboard in its rows (shortcuts answer only there).
    [[nodiscard]] bool activate();
    qint64 keyAt(int row) const { return idAt(*grid_->model(), row); }
    qint64 currentKey() const { return keyAt(view()->currentIndex().row()); }
    QString textOf(int row, const QString& field) const { return textAt(*grid_->model(), row, field); }
    int rows() const { return grid_->model()->rowCount(); }
    QString footer() const { return grid_->footer()->cellText(0); }
    QStringList messages() const;
    monitor::LogTableView* view() const { return grid_->view(); }

    MemoryCells rows_;
    std::unique_ptr<monitor::LogGrid> grid_;
};

void GridMemoryTest::refreshUpTo(qint64 newest, const Texts& texts) {
    grid_->refresh([&] {
        rows_.rows.clear();
        for (qint64 id = newest; id > 0; --id)
            rows_.rows << MemoryCells::Row{id, texts(id),
                                           QDateTime(QDate(2026, 3, 1), QTime(10, 0)).addSecs(id)};
        rows_.current = rows_.rows.isEmpty() ? -1 : 0;
    });
}

void GridMemoryTest::showLines(const QStringList& oldestFirst) {
    refreshUpTo(oldestFirst.size(), [&](qint64 id) { return oldestFirst[int(id - 1)]; });
}

QStringList GridMemoryTest::messages() const {
    QStringList texts;
    for (int row = 0; row < rows(); ++row)
        texts << textOf(row, QStringLiteral("LOG_MSG"));
    return texts;
}

bool GridMemoryTest::settle() const {
    return QTest::qWaitFor([&] {
        QCoreApplication::sendPostedEvents();
        return monitortest::viewSettled(*view());
    });
}

bool GridMemoryTest::showAt(int width, int height) {
    grid_->resize(width, height);
    return QTest::qWaitFor([&] { return grid_->size() == QSize(width, height); }) && settle();
}

bool GridMemoryTest::activate() {
    grid_->activateWindow();
    if (!QTest::qWaitForWindowActive(grid_.get()))
        return false;
    view()->setFocus();
    return QTest::qWaitFor([&] { return view()->hasFocus(); });
}

void GridMemoryTest::init() {
    grid_ = std::make_unique<monitor::LogGrid>();
    grid_->resize(900, 600);
    grid_->lines()->setCells(&rows_);
    refreshUpTo(300);
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    QVERIFY(settle());
    QCOMPARE(currentKey(), 300);
}

void GridMemoryTest::cleanup() {
    grid_.reset();
}

void GridMemoryTest::columnsShareTheWidth_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("design") << 660;
    QTest::newRow("wide") << 1240;
    QTest::newRow("narrow") << 330;
}

void GridMemoryTest::columnsShareTheWidth() {
    QFETCH(int, width);
    QVERIFY(showAt(width, 500)); // with a vertical scroll bar

    const int available = view()->viewport()->width();
    const int widths[] = {view()->columnWidth(0), view()->columnWidth(1), view()->columnWidth(2)};
    QCOMPARE(widths[0] + widths[1] + widths[2], available);
    const double designs[] = {50, 500, 100};
    for (int i = 0; i < 3; ++i)
        QVERIFY2(std::abs(widths[i] - available * designs[i] / 650.0) <= 2.0,
                 qPrintable(QStringLiteral("column %1: %2 of %3").arg(i).arg(widths[i]).arg(available)));
    QCOMPARE(view()->horizontalScrollBar()->maximum(), 0);

    // The operator widens LOG_ID; its neighbour gives up the room and the total stays put,
    // also when the window changes afterwards.
    view()->horizontalHeader()->resizeSection(0, widths[0] + 40);
    QCOMPARE(view()->columnWidth(0) + view()->columnWidth(1) + view()->columnWidth(2), available);
    QCOMPARE(view()->columnWidth(2), widths[2]);
    QVERIFY(showAt(width + 200, 500));
    QCOMPARE(view()->columnWidth(0) + view()->columnWidth(1) + view()->columnWidth(2),
             view()->viewport()->width());
    QVERIFY(view()->columnWidth(0) > widths[0] + 40);
    QCOMPARE(view()->horizontalScrollBar()->maximum(), 0);
}

void GridMemoryTest::sideBySideRowsStayOneLine() {
    // Two windows side by side on the screen: 680 pixels each.
    refreshUpTo(40, [](qint64 id) { return QStringLiteral("ред %1").arg(id); });
    QVERIFY(showAt(680, 600));
    const int oneLine = view()->verticalHeader()->defaultSectionSize();
    for (int row = view()->rowAt(0);
         row >= 0 && row < rows() && view()->rowViewportPosition(row) < view()->viewport()->height(); ++row)
        QCOMPARE(view()->rowHeight(row), oneLine);

    // LOG_TS shorter, whole in its tooltip.
    const QString whole = textOf(0, QStringLiteral("LOG_TS"));
    const QRect cell = view()->visualRect(grid_->model()->index(0, 2));
    QHelpEvent tip(QEvent::ToolTip, cell.center(), view()->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(view()->viewport(), &tip);
    QTRY_COMPARE(QToolTip::text(), whole);
    QToolTip::hideText();
}

void GridMemoryTest::zoomScalesTextAndRows() {
    showLines({QStringLiteral("първи"), QStringLiteral("втори")});
    QVERIFY(activate());
    const qreal normal = view()->font().pointSizeF();
    const int normalRow = view()->verticalHeader()->defaultSectionSize();
    QTest::keyClick(view(), Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(view(), Qt::Key_Plus, Qt::ControlModifier);
    QVERIFY(view()->font().pointSizeF() > normal * 1.15);
    QVERIFY(settle());
    QVERIFY(view()->verticalHeader()->defaultSectionSize() > normalRow);
    QCOMPARE(view()->rowHeight(0), view()->verticalHeader()->defaultSectionSize());
    QTest::keyClick(view(), Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(view()->font().pointSizeF(), normal);
    QCOMPARE(view()->verticalHeader()->defaultSectionSize(), normalRow);
    QWheelEvent wheel(QPointF(10, 10), view()->viewport()->mapToGlobal(QPointF(10, 10)), {}, {0, -120},
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view()->viewport(), &wheel);
    QVERIFY(view()->font().pointSizeF() < normal);
}

void GridMemoryTest::gridIsReadOnly() {
    showLines({QStringLiteral("едно"), QStringLiteral("две")});
    QAbstractItemModel* model = grid_->model();
    const QModelIndex cell = model->index(0, 1);

    view()->setFocus();
    view()->setCurrentIndex(cell);
    QTest::keyClick(view(), Qt::Key_F2);
    QTest::keyClicks(view(), QStringLiteral("x"));
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, view()->visualRect(cell).center());
    QTest::keyClick(view(), Qt::Key_Delete);
    QTest::keyClick(view(), Qt::Key_Insert);
    QVERIFY(view()->viewport()->findChildren<QWidget*>().isEmpty()); // no editor opened
    QVERIFY(!(model->flags(cell) & Qt::ItemIsEditable));
    QVERIFY(!model->setData(cell, QStringLiteral("x")));
    QVERIFY(!model->insertRows(0, 1));
    QVERIFY(!model->removeRows(0, 1));
    QCOMPARE(rows(), 2);
    QCOMPARE(textOf(0, QStringLiteral("LOG_MSG")), QStringLiteral("две"));
    // Nothing reached the lines beneath.
    QCOMPARE(rows_.rows.size(), 2);
    QCOMPARE(rows_.rows.first().message.toString(), QStringLiteral("две"));
}

void GridMemoryTest::longMessageWrappedWholeOnlyVisibleRowsMeasured() {
    const QString longText = words(4000);
    refreshUpTo(301, [&](qint64 id) { return id == 301 ? longText : words(180).mid(int(id % 7)); });
    QVERIFY(showAt(900, 700));

    auto hint = [this](int row) { return static_cast<QAbstractItemView*>(view())->sizeHintForRow(row); };
    QCOMPARE(textOf(0, QStringLiteral("LOG_MSG")), longText);
    const int oneLine = view()->verticalHeader()->defaultSectionSize();
    // The whole message wrapped into the LOG_MSG column's width.
    const QRect needed = view()->fontMetrics().boundingRect(QRect(0, 0, view()->columnWidth(1) - 8, 100000),
                                                            Qt::TextWordWrap, longText);
    QVERIFY2(view()->rowHeight(0) >= needed.height(),
             qPrintable(QStringLiteral("%1 < %2").arg(view()->rowHeight(0)).arg(needed.height())));
    QVERIFY(view()->rowHeight(0) > 10 * oneLine);
    // A row on screen is as tall as its cells need; rows far below were left alone.
    const int bottom = view()->rowAt(view()->viewport()->height() - 1);
    const int onScreen = bottom >= 0 ? bottom : 1;
    QCOMPARE(view()->rowHeight(onScreen), std::max(oneLine, hint(onScreen)));
    QVERIFY(hint(250) > oneLine);
    QCOMPARE(view()->rowHeight(250), oneLine);

    // Scrolling there measures them.
    view()->scrollTo(grid_->model()->index(250, 1), QAbstractItemView::PositionAtTop);
    QVERIFY(settle());
    QCOMPARE(view()->rowHeight(250), hint(250));
}

void GridMemoryTest::sortByHeaderSurvivesRefresh() {
    QStringList lines = {QStringLiteral("в ред"), QStringLiteral("а ред"), QStringLiteral("г ред")};
    showLines(lines);
    QHeaderView* header = view()->horizontalHeader();
    const QPoint msgHeader(header->sectionViewportPosition(1) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, msgHeader);
    QCOMPARE(header->sortIndicatorSection(), 1);
    QCOMPARE(messages(),
             (QStringList{QStringLiteral("а ред"), QStringLiteral("в ред"), QStringLiteral("г ред")}));
    QCOMPARE(view()->currentIndex().row(), 0); // the top row after a new sort

    lines << QStringLiteral("б ред");
    showLines(lines);
    QCOMPARE(messages(), (QStringList{QStringLiteral("а ред"), QStringLiteral("б ред"),
                                      QStringLiteral("в ред"), QStringLiteral("г ред")}));
    QCOMPARE(footer(), QStringLiteral("4"));
    // Still on the newest line, wherever this order puts it.
    QCOMPARE(view()->currentIndex().row(), 1);

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, msgHeader);
    showLines(lines);
    QCOMPARE(messages().first(), QStringLiteral("г ред"));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

void GridMemoryTest::filterSurvivesRefresh() {
    QStringList lines = {QStringLiteral("Таблица INVOICES: начало"), QStringLiteral("Тригер изключен"),
                         QStringLiteral("таблица PAYMENTS: начало")};
    showLines(lines);
    // As the operator types it (keyClicks cannot type Cyrillic).
    for (const QChar c : QStringLiteral("ТАБЛИЦА"))
        QTest::sendKeyEvent(QTest::Click, grid_->filterEdit(), Qt::Key(c.unicode()), QString(c),
                            Qt::NoModifier);
    QCOMPARE(monitortest::idsOf(*grid_->model()), (QList<qint64>{3, 1}));
    QCOMPARE(footer(), QStringLiteral("2 от 3")); // a filtered log shows what it leaves out

    lines << QStringLiteral("Таблица FEES: край") << QStringLiteral("Готово");
    showLines(lines);
    QCOMPARE(monitortest::idsOf(*grid_->model()), (QList<qint64>{4, 3, 1}));
    QCOMPARE(footer(), QStringLiteral("3 от 5"));

    grid_->filterEdit()->clear();
    QCOMPARE(rows(), 5);
    QCOMPARE(footer(), QStringLiteral("5"));
}

void GridMemoryTest::emptiedLogEmptiesTheGrid() {
    QTest::keyClick(view(), Qt::Key_Down); // the operator's line, which the emptied log takes away
    QVERIFY(!grid_->followsNewest());
    refreshUpTo(0);
    QCOMPARE(rows(), 0);
    QCOMPARE(footer(), QStringLiteral("0"));
    // The current row follows the first line that comes.
    refreshUpTo(1);
    QCOMPARE(currentKey(), 1);
    QVERIFY(grid_->followsNewest());
}

void GridMemoryTest::scrolledAwayTheTopLineStays_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("readThrough");
    QTest::newRow("300 lines") << 300 << false;
    // More lines read through than the grid remembers heights for: the wrapped ones keep theirs.
    QTest::newRow("6000 lines read through") << 6000 << true;
}

void GridMemoryTest::scrolledAwayTheTopLineStays() {
    QFETCH(int, lines);
    QFETCH(bool, readThrough);
    refreshUpTo(lines);
    QVERIFY(settle());
    QScrollBar* bar = view()->verticalScrollBar();
    while (readThrough && bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + view()->viewport()->height());
        QVERIFY(settle());
    }
    // Down to a wrapped line in the middle, its top a little above the view's edge.
    int middle = lines / 2;
    while (keyAt(middle) % 3 != 0)
        ++middle;
    view()->scrollTo(grid_->model()->index(middle, 1), QAbstractItemView::PositionAtTop);
    bar->setValue(bar->value() + 7);
    QVERIFY(settle());
    QVERIFY(!view()->atTop());
    const int top = view()->rowAt(0);
    const qint64 topKey = keyAt(top);
    const int topY = view()->rowViewportPosition(top);
    const int topHeight = view()->rowHeight(top);
    QVERIFY(topY < 0);
    QVERIFY(topHeight > view()->verticalHeader()->defaultSectionSize()); // a wrapped line
    auto topLineStays = [&] {
        const int row = monitortest::rowOfId(*grid_->model(), topKey);
        return view()->rowAt(0) == row && view()->rowViewportPosition(row) == topY &&
               view()->rowHeight(row) == topHeight;
    };

    // No reset ever: a refresh with no new line tells the view nothing, new lines are inserted.
    const int value = bar->value();
    const int maximum = bar->maximum();
    QSignalSpy resets(grid_->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(grid_->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(grid_->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy layouts(grid_->model(), &QAbstractItemModel::layoutChanged);
    QSignalSpy heights(view()->verticalHeader(), &QHeaderView::sectionResized);
    refreshUpTo(lines);
    QVERIFY(settle());
    QVERIFY(topLineStays());
    QCOMPARE(heights.size(), 0); // nothing laid out again
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(layouts.size(), 0);
    QCOMPARE(bar->value(), value);
    QCOMPARE(bar->maximum(), maximum);

    refreshUpTo(lines + 3); // three new lines above
    QVERIFY(settle());
    QVERIFY(topLineStays());
    QCOMPARE(resets.size(), 0);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(rows(), lines + 3);
    // The current row is the newest line, off screen; the view did not follow it.
    QCOMPARE(view()->currentIndex().row(), 0);
    QCOMPARE(keyAt(0), lines + 3);
    QVERIFY(!view()->atTop());

    // A click on a header sorts anew: the top row becomes the current one, the view goes there.
    QHeaderView* header = view()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
    QVERIFY(view()->atTop());
    QCOMPARE(view()->currentIndex().row(), 0);
    QCOMPARE(keyAt(0), 1);
}

void GridMemoryTest::changedLineMeasuredAgain() {
    // A line whose text changed is announced, and measured again: a wrapped line now one line.
    QScrollBar* bar = view()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    QVERIFY(settle());
    int row = view()->rowAt(0) + 1;
    while (keyAt(row) % 3 != 0)
        ++row;
    QVERIFY(view()->rowHeight(row) > view()->verticalHeader()->defaultSectionSize());
    const qint64 key = keyAt(row);
    QSignalSpy changed(grid_->model(), &QAbstractItemModel::dataChanged);
    grid_->refresh([&] { rows_.rows[int(300 - key)].message = QStringLiteral("нов текст"); });
    QCOMPARE(changed.size(), 1);
    QVERIFY(settle());
    QCOMPARE(keyAt(row), key);
    QCOMPARE(view()->rowHeight(row), view()->verticalHeader()->defaultSectionSize());
}

void GridMemoryTest::atTheTopNewLinesAppearAbove() {
    QVERIFY(view()->atTop());
    for (const int newest : {303, 306}) {
        refreshUpTo(newest);
        QVERIFY(settle());
        QVERIFY(view()->atTop());
        QCOMPARE(view()->rowAt(0), 0);
        QCOMPARE(view()->rowViewportPosition(0), 0);
        QCOMPARE(keyAt(0), newest);
        QCOMPARE(view()->currentIndex().row(), 0);
        QVERIFY(view()->selectionModel()->isRowSelected(0));
        // Away and back again: the view is at the top once more.
        view()->verticalScrollBar()->setValue(500);
        QVERIFY(settle());
        view()->scrollToTop();
        QVERIFY(settle());
    }
}

void GridMemoryTest::keyboardKeepsItsLineAcrossNewLines() {
    for (int page = 0; page < 3; ++page)
        QTest::keyClick(view(), Qt::Key_PageDown);
    const qint64 mine = currentKey();
    const int rowBefore = view()->currentIndex().row();
    QVERIFY(mine < 290);
    QVERIFY(!grid_->followsNewest());

    QSignalSpy resets(grid_->model(), &QAbstractItemModel::modelReset);
    refreshUpTo(303);
    QVERIFY(settle());
    QCOMPARE(resets.size(), 0);
    QCOMPARE(currentKey(), mine); // still the operator's line, three rows further down
    QCOMPARE(view()->currentIndex().row(), rowBefore + 3);
    QCOMPARE(view()->selectionModel()->selectedRows().size(), 1);
    QVERIFY(view()->selectionModel()->isRowSelected(rowBefore + 3));
    QTest::keyClick(view(), Qt::Key_Down);
    QCOMPARE(currentKey(), mine - 1);
    QTest::keyClick(view(), Qt::Key_PageDown);
    QVERIFY2(currentKey() < mine - 1, "PgDn goes on from the operator's line");
    const qint64 paged = currentKey();
    refreshUpTo(303);
    QTest::keyClick(view(), Qt::Key_Down);
    QCOMPARE(currentKey(), paged - 1);

    // Ctrl+Home: the newest line again, which the current row then follows.
    QTest::keyClick(view(), Qt::Key_Home, Qt::ControlModifier);
    QVERIFY(grid_->followsNewest());
    QVERIFY(view()->atTop());
    QCOMPARE(currentKey(), 303);
    refreshUpTo(305);
    QCOMPARE(currentKey(), 305);
    QVERIFY(view()->selectionModel()->isRowSelected(0));
}

void GridMemoryTest::homeAndEndGoToTheLinesAsShown_data() {
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<bool>("follows");
    const Qt::KeyboardModifiers none, ctrl = Qt::ControlModifier;
    QTest::newRow("newest first, Home")
        << Qt::DescendingOrder << int(Qt::Key_Home) << none << qint64(300) << true;
    QTest::newRow("newest first, End")
        << Qt::DescendingOrder << int(Qt::Key_End) << none << qint64(1) << false;
    QTest::newRow("newest first, Ctrl+End")
        << Qt::DescendingOrder << int(Qt::Key_End) << ctrl << qint64(1) << false;
    QTest::newRow("newest first, Ctrl+Home")
        << Qt::DescendingOrder << int(Qt::Key_Home) << ctrl << qint64(300) << true;
    QTest::newRow("oldest first, Ctrl+Home")
        << Qt::AscendingOrder << int(Qt::Key_Home) << ctrl << qint64(1) << false;
    QTest::newRow("oldest first, Home")
        << Qt::AscendingOrder << int(Qt::Key_Home) << none << qint64(1) << false;
    QTest::newRow("oldest first, Ctrl+End")
        << Qt::AscendingOrder << int(Qt::Key_End) << ctrl << qint64(300) << true;
}

void GridMemoryTest::homeAndEndGoToTheLinesAsShown() {
    QFETCH(Qt::SortOrder, order);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(qint64, expected);
    QFETCH(bool, follows);
    view()->sortByColumn(0, order);
    QTest::keyClick(view(), Qt::Key_Down);
    QTest::keyClick(view(), Qt::Key(key), modifiers);
    QCOMPARE(currentKey(), expected);
    // The selection follows, as with the arrows: the current line alone.
    auto currentLineAloneSelected = [this] {
        const QModelIndexList selected = view()->selectionModel()->selectedRows();
        return selected.size() == 1 && selected.first().row() == view()->currentIndex().row();
    };
    QVERIFY(currentLineAloneSelected());
    QCOMPARE(grid_->followsNewest(), follows);
    const QRect line = view()->visualRect(view()->currentIndex());
    QVERIFY(line.intersects(view()->viewport()->rect()));

    refreshUpTo(301);
    QCOMPARE(currentKey(), follows ? 301 : expected);
    QVERIFY(currentLineAloneSelected());
}

void GridMemoryTest::keyboardReachesTheFilter() {
    QVERIFY(activate());
    QLineEdit* filter = grid_->filterEdit();
    QTest::keyClick(view(), Qt::Key_Tab);
    QTRY_VERIFY(filter->hasFocus());
    QTest::keyClick(filter, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(view()->hasFocus());
    QTest::keyClick(view(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(filter->hasFocus());
    QTest::keyClicks(filter, QStringLiteral("12"));
    QVERIFY(rows() < 300);
    QTest::keyClick(filter, Qt::Key_Escape);
    QCOMPARE(filter->text(), QString());
    QCOMPARE(rows(), 300);
    QTRY_VERIFY(view()->hasFocus());
}

void GridMemoryTest::markerCountsNewLinesAndGoesToTheNewest() {
    QToolButton* marker = grid_->bar()->newLinesMarker();
    refreshUpTo(302);
    QVERIFY(marker->isHidden()); // at the top the new lines are in sight

    view()->scrollTo(grid_->model()->index(150, 0), QAbstractItemView::PositionAtTop);
    QVERIFY(settle());
    const qint64 topKey = keyAt(view()->rowAt(0));
    const int topY = view()->rowViewportPosition(view()->rowAt(0));
    refreshUpTo(305);
    QVERIFY(marker->isVisible());
    QCOMPARE(marker->text(), QStringLiteral("↑ 3 нови реда"));
    // What the operator reads did not move.
    QCOMPARE(keyAt(view()->rowAt(0)), topKey);
    QCOMPARE(view()->rowViewportPosition(view()->rowAt(0)), topY);
    refreshUpTo(314);
    QCOMPARE(marker->text(), QStringLiteral("↑ 12 нови реда"));
    QTest::mouseClick(marker, Qt::LeftButton);
    QVERIFY(view()->atTop());
    QCOMPARE(currentKey(), 314);
    QVERIFY(marker->isHidden());
    refreshUpTo(314);
    QVERIFY(marker->isHidden());

    // Oldest first the new lines land below, out of sight.
    view()->sortByColumn(0, Qt::AscendingOrder);
    QVERIFY(settle());
    refreshUpTo(315);
    QCOMPARE(marker->text(), QStringLiteral("↓ 1 нов ред"));
    // Ctrl+Home goes to the top line as shown (the oldest), Ctrl+End to the bottom one (the
    // newest), the selection following; the current row follows the newest line again.
    QTest::keyClick(view(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(currentKey(), 1);
    QCOMPARE(view()->selectionModel()->selectedRows().size(), 1);
    QVERIFY(view()->selectionModel()->isRowSelected(0));
    QVERIFY(!grid_->followsNewest());
    QTest::keyClick(view(), Qt::Key_End, Qt::ControlModifier);
    QVERIFY(settle());
    QCOMPARE(currentKey(), 315);
    QVERIFY(view()->selectionModel()->isRowSelected(view()->currentIndex().row()));
    QVERIFY(marker->isHidden());
    QVERIFY(grid_->followsNewest());
    refreshUpTo(316);
    QCOMPARE(currentKey(), 316);

    // The marker goes to the newest line whatever the sort.
    QTest::keyClick(view(), Qt::Key_Home);
    QVERIFY(!grid_->followsNewest());
    view()->scrollToTop();
    refreshUpTo(317);
    QVERIFY(marker->isVisible());
    QTest::mouseClick(marker, Qt::LeftButton);
    QCOMPARE(currentKey(), 317);
    QVERIFY(grid_->followsNewest());
    QVERIFY(marker->isHidden());
}

QTEST_MAIN(GridMemoryTest)
#include "test_grid_memory.moc"
