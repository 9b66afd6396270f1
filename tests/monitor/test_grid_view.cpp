// The log grid over lines built in memory, no server, as it lays out and keeps the log: the
// columns' shares of the width, rows that stay one line side by side, zoom, a grid that edits
// nothing, the rows measured only on screen, and sort, filter and an emptied log across a
// refresh.

#include "MemoryGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>

// A Qt Test fixture: every private slot runs as one case, with init before it and cleanup after
// it, so each case gets a grid of its own and nothing carries from one case to the next.
class GridViewTest : public QObject {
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

private:
    // Owned here, made anew by init and destroyed by cleanup around every case.
    std::unique_ptr<monitortest::MemoryGrid> grid_;
};

void GridViewTest::init() {
    grid_ = std::make_unique<monitortest::MemoryGrid>();
    grid_->waitShown();
}

void GridViewTest::cleanup() {
    grid_.reset();
}

void GridViewTest::columnsShareTheWidth_data() {
    // Makes columnsShareTheWidth data-driven: the case runs once per row below, each time with
    // that window width.
    QTest::addColumn<int>("width");
    QTest::newRow("design") << 660;
    QTest::newRow("wide") << 1240;
    QTest::newRow("narrow") << 330;
}

void GridViewTest::columnsShareTheWidth() {
    QFETCH(int, width);
    // The height of 500 is chosen so that a vertical scroll bar shows, which takes some of the
    // viewport's width.
    QVERIFY(grid_->showAt(width, 500)); // with a vertical scroll bar

    QTableView* view = grid_->view();
    // A lambda rather than a value, because the widths change after the resize and the new window
    // size below.
    auto total = [view] { return view->columnWidth(0) + view->columnWidth(1) + view->columnWidth(2); };
    const int available = view->viewport()->width();
    const int widths[] = {view->columnWidth(0), view->columnWidth(1), view->columnWidth(2)};
    // The three columns fill the viewport exactly, with no gap and no overflow.
    QCOMPARE(total(), available);
    // The design widths add up to 650, so each column must be within 2 pixels of its share; for a
    // viewport of 1300 pixels column 1 should be 1000 and column 0 should be 100.
    const double designs[] = {50, 500, 100};
    for (int i = 0; i < 3; ++i)
        QVERIFY2(std::abs(widths[i] - available * designs[i] / 650.0) <= 2.0,
                 qPrintable(QStringLiteral("column %1: %2 of %3").arg(i).arg(widths[i]).arg(available)));
    QCOMPARE(view->horizontalScrollBar()->maximum(), 0);

    // The operator widens LOG_ID; its neighbour gives up the room and the total stays put,
    // also when the window changes afterwards.
    view->horizontalHeader()->resizeSection(0, widths[0] + 40);
    // The total and column 2 are unchanged, so column 1 gave up the 40 pixels.
    QCOMPARE(total(), available);
    QCOMPARE(view->columnWidth(2), widths[2]);
    QVERIFY(grid_->showAt(width + 200, 500));
    QCOMPARE(total(), view->viewport()->width());
    // After the window grows by 200, column 0 gets part of the new room on top of its widened
    // size, so the operator's change is kept rather than reset.
    QVERIFY(view->columnWidth(0) > widths[0] + 40);
    QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
}

void GridViewTest::sideBySideRowsStayOneLine() {
    // Two windows side by side on the screen: 680 pixels each.
    grid_->refreshUpTo(40, [](qint64 id) { return QStringLiteral("ред %1").arg(id); });
    QVERIFY(grid_->showAt(680, 600));
    // The default section size is the height of a one-line row, which every row on screen is
    // compared with.
    const int oneLine = grid_->view()->verticalHeader()->defaultSectionSize();
    // Walks from the top visible row while rows still start inside the viewport; row >= 0 covers
    // rowAt returning -1.
    for (int row = grid_->view()->rowAt(0);
         row >= 0 && row < grid_->rows() &&
         grid_->view()->rowViewportPosition(row) < grid_->view()->viewport()->height();
         ++row)
        QCOMPARE(grid_->view()->rowHeight(row), oneLine);

    // LOG_TS shorter, whole in its tooltip.
    const QString whole = grid_->textOf(0, QStringLiteral("LOG_TS"));
    // Column 2 is LOG_TS, as shown on screen.
    const QRect cell = grid_->view()->visualRect(grid_->model()->index(0, 2));
    // A tooltip request at the cell's centre, given both in viewport coordinates and in screen
    // coordinates.
    QHelpEvent tip(QEvent::ToolTip, cell.center(), grid_->view()->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(grid_->view()->viewport(), &tip);
    // Polls, because the tooltip may show only after the event loop has run.
    QTRY_COMPARE(QToolTip::text(), whole);
    // Hides the tooltip so that it cannot leak into a later case.
    QToolTip::hideText();
}

void GridViewTest::zoomScalesTextAndRows() {
    grid_->showLines({QStringLiteral("първи"), QStringLiteral("втори")});
    // The grid needs the focus before the key clicks below reach it.
    QVERIFY(grid_->activate());
    const qreal normal = grid_->view()->font().pointSizeF();
    const int normalRow = grid_->view()->verticalHeader()->defaultSectionSize();
    // Two zoom steps together must grow the font by more than 15 percent.
    QTest::keyClick(grid_->view(), Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(grid_->view(), Qt::Key_Plus, Qt::ControlModifier);
    QVERIFY(grid_->view()->font().pointSizeF() > normal * 1.15);
    // The row height follows the font only once pending layout work has run.
    QVERIFY(grid_->settle());
    QVERIFY(grid_->view()->verticalHeader()->defaultSectionSize() > normalRow);
    QCOMPARE(grid_->view()->rowHeight(0), grid_->view()->verticalHeader()->defaultSectionSize());
    // Ctrl+0 brings back exactly the original point size and row height, not something close to
    // them.
    QTest::keyClick(grid_->view(), Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(grid_->view()->font().pointSizeF(), normal);
    QCOMPARE(grid_->view()->verticalHeader()->defaultSectionSize(), normalRow);
    // Ctrl with a wheel notch of -120 (toward the user) zooms out.
    QWheelEvent wheel(QPointF(10, 10), grid_->view()->viewport()->mapToGlobal(QPointF(10, 10)), {}, {0, -120},
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid_->view()->viewport(), &wheel);
    QVERIFY(grid_->view()->font().pointSizeF() < normal);
}

void GridViewTest::gridIsReadOnly() {
    grid_->showLines({QStringLiteral("едно"), QStringLiteral("две")});
    QAbstractItemModel* model = grid_->model();
    const QModelIndex cell = model->index(0, 1);

    // Focus and a current cell, so that the keys below act on that cell.
    grid_->view()->setFocus();
    grid_->view()->setCurrentIndex(cell);
    // F2, typing, a double click, Delete and Insert are each a way to edit; none may take effect.
    QTest::keyClick(grid_->view(), Qt::Key_F2);
    QTest::keyClicks(grid_->view(), QStringLiteral("x"));
    QTest::mouseDClick(grid_->view()->viewport(), Qt::LeftButton, {},
                       grid_->view()->visualRect(cell).center());
    QTest::keyClick(grid_->view(), Qt::Key_Delete);
    QTest::keyClick(grid_->view(), Qt::Key_Insert);
    // An open editor would be a child widget of the viewport.
    QVERIFY(grid_->view()->viewport()->findChildren<QWidget*>().isEmpty()); // no editor opened
    // The model also refuses every edit made directly through its interface.
    QVERIFY(!(model->flags(cell) & Qt::ItemIsEditable));
    QVERIFY(!model->setData(cell, QStringLiteral("x")));
    QVERIFY(!model->insertRows(0, 1));
    QVERIFY(!model->removeRows(0, 1));
    QCOMPARE(grid_->rows(), 2);
    // Row 0 holds the later of the two lines, as the grid shows the newest first.
    QCOMPARE(grid_->textOf(0, QStringLiteral("LOG_MSG")), QStringLiteral("две"));
    // Nothing reached the lines beneath.
    QCOMPARE(grid_->cells().rows.size(), 2);
    QCOMPARE(grid_->cells().rows.first().message.toString(), QStringLiteral("две"));
}

void GridViewTest::longMessageWrappedWholeOnlyVisibleRowsMeasured() {
    const QString longText = monitortest::words(4000);
    grid_->refreshUpTo(
        301, [&](qint64 id) { return id == 301 ? longText : monitortest::words(180).mid(int(id % 7)); });
    QVERIFY(grid_->showAt(900, 700));

    auto hint = [this](int row) {
        // sizeHintForRow is called through QAbstractItemView, where it is public; the virtual call
        // still reaches the table view's own version.
        return static_cast<QAbstractItemView*>(grid_->view())->sizeHintForRow(row);
    };
    QCOMPARE(grid_->textOf(0, QStringLiteral("LOG_MSG")), longText);
    const int oneLine = grid_->view()->verticalHeader()->defaultSectionSize();
    // The whole message wrapped into the LOG_MSG column's width.
    const QRect needed = grid_->view()->fontMetrics().boundingRect(
        QRect(0, 0, grid_->view()->columnWidth(1) - 8, 100000), Qt::TextWordWrap, longText);
    QVERIFY2(grid_->view()->rowHeight(0) >= needed.height(),
             qPrintable(QStringLiteral("%1 < %2").arg(grid_->view()->rowHeight(0)).arg(needed.height())));
    QVERIFY(grid_->view()->rowHeight(0) > 10 * oneLine);
    // A row on screen is as tall as its cells need; rows far below were left alone.
    const int bottom = grid_->view()->rowAt(grid_->view()->viewport()->height() - 1);
    const int onScreen = bottom >= 0 ? bottom : 1;
    QCOMPARE(grid_->view()->rowHeight(onScreen), std::max(oneLine, hint(onScreen)));
    // Row 250 needs more than one line but stays one line high, because it was never on screen.
    QVERIFY(hint(250) > oneLine);
    QCOMPARE(grid_->view()->rowHeight(250), oneLine);

    // Scrolling there measures them.
    grid_->view()->scrollTo(grid_->model()->index(250, 1), QAbstractItemView::PositionAtTop);
    QVERIFY(grid_->settle());
    QCOMPARE(grid_->view()->rowHeight(250), hint(250));
}

void GridViewTest::sortByHeaderSurvivesRefresh() {
    QStringList lines = {QStringLiteral("в ред"), QStringLiteral("а ред"), QStringLiteral("г ред")};
    grid_->showLines(lines);
    QHeaderView* header = grid_->view()->horizontalHeader();
    // 10 pixels into section 1 (LOG_MSG), halfway down the header.
    const QPoint msgHeader(header->sectionViewportPosition(1) + 10, header->height() / 2);
    // The first click sorts by the message, ascending.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, msgHeader);
    QCOMPARE(header->sortIndicatorSection(), 1);
    QCOMPARE(grid_->messages(),
             (QStringList{QStringLiteral("а ред"), QStringLiteral("в ред"), QStringLiteral("г ред")}));
    QCOMPARE(grid_->view()->currentIndex().row(), 0); // the top row after a new sort

    // The newest line sorts between the first two, at row 1.
    lines << QStringLiteral("б ред");
    grid_->showLines(lines);
    QCOMPARE(grid_->messages(), (QStringList{QStringLiteral("а ред"), QStringLiteral("б ред"),
                                             QStringLiteral("в ред"), QStringLiteral("г ред")}));
    QCOMPARE(grid_->footer(), QStringLiteral("4"));
    // Still on the newest line, wherever this order puts it.
    QCOMPARE(grid_->view()->currentIndex().row(), 1);

    // A second click on the same header reverses the order, and the refresh below keeps that.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, msgHeader);
    grid_->showLines(lines);
    QCOMPARE(grid_->messages().first(), QStringLiteral("г ред"));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

void GridViewTest::filterSurvivesRefresh() {
    QStringList lines = {QStringLiteral("Таблица INVOICES: начало"), QStringLiteral("Тригер изключен"),
                         QStringLiteral("таблица PAYMENTS: начало")};
    grid_->showLines(lines);
    // As the operator types it (keyClicks cannot type Cyrillic).
    for (const QChar c : QStringLiteral("ТАБЛИЦА"))
        QTest::sendKeyEvent(QTest::Click, grid_->widget()->filterEdit(), Qt::Key(c.unicode()), QString(c),
                            Qt::NoModifier);
    QCOMPARE(monitortest::idsOf(*grid_->model()), (QList<qint64>{3, 1}));
    QCOMPARE(grid_->footer(), QStringLiteral("2 от 3")); // a filtered log shows what it leaves out

    lines << QStringLiteral("Таблица FEES: край") << QStringLiteral("Готово");
    grid_->showLines(lines);
    QCOMPARE(monitortest::idsOf(*grid_->model()), (QList<qint64>{4, 3, 1}));
    QCOMPARE(grid_->footer(), QStringLiteral("3 от 5"));

    // Clearing the filter brings back all five lines, and the footer shows the count alone.
    grid_->widget()->filterEdit()->clear();
    QCOMPARE(grid_->rows(), 5);
    QCOMPARE(grid_->footer(), QStringLiteral("5"));
}

void GridViewTest::emptiedLogEmptiesTheGrid() {
    QTest::keyClick(grid_->view(), Qt::Key_Down); // the operator's line, which the emptied log takes away
    // Moving off the newest line ends following it.
    QVERIFY(!grid_->widget()->followsNewest());
    // Refreshing up to 0 empties the log.
    grid_->refreshUpTo(0);
    QCOMPARE(grid_->rows(), 0);
    QCOMPARE(grid_->footer(), QStringLiteral("0"));
    // The current row follows the first line that comes.
    grid_->refreshUpTo(1);
    QCOMPARE(grid_->currentKey(), 1);
    QVERIFY(grid_->widget()->followsNewest());
}

// QTEST_MAIN makes a QApplication, which the widgets need.
QTEST_MAIN(GridViewTest)
#include "test_grid_view.moc"
