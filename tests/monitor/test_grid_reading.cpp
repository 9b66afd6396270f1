// The log grid over lines built in memory, no server, as the operator reads it while lines
// come: the line at the top kept in place (a refresh that brings nothing new costing the view
// nothing), a changed line measured again, new lines above at the top, the keyboard's place
// across new lines, Home and End, the way to the filter, the current row that follows the
// newest line, and the new-lines marker.

#include "MemoryGrid.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

class GridReadingTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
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
    std::unique_ptr<monitortest::MemoryGrid> grid_;
};

void GridReadingTest::init() {
    grid_ = std::make_unique<monitortest::MemoryGrid>();
    grid_->waitShown();
}

void GridReadingTest::cleanup() {
    grid_.reset();
}

void GridReadingTest::scrolledAwayTheTopLineStays_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("readThrough");
    QTest::newRow("300 lines") << 300 << false;
    // More lines read through than the grid remembers heights for: the wrapped ones keep theirs.
    QTest::newRow("6000 lines read through") << 6000 << true;
}

void GridReadingTest::scrolledAwayTheTopLineStays() {
    QFETCH(int, lines);
    QFETCH(bool, readThrough);
    grid_->refreshUpTo(lines);
    QVERIFY(grid_->settle());
    QScrollBar* bar = grid_->view()->verticalScrollBar();
    while (readThrough && bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + grid_->view()->viewport()->height());
        QVERIFY(grid_->settle());
    }
    // Down to a wrapped line in the middle, its top a little above the view's edge.
    int middle = lines / 2;
    while (grid_->keyAt(middle) % 3 != 0)
        ++middle;
    grid_->view()->scrollTo(grid_->model()->index(middle, 1), QAbstractItemView::PositionAtTop);
    bar->setValue(bar->value() + 7);
    QVERIFY(grid_->settle());
    QVERIFY(!grid_->view()->atTop());
    const int top = grid_->view()->rowAt(0);
    const qint64 topKey = grid_->keyAt(top);
    const int topY = grid_->view()->rowViewportPosition(top);
    const int topHeight = grid_->view()->rowHeight(top);
    QVERIFY(topY < 0);
    QVERIFY(topHeight > grid_->view()->verticalHeader()->defaultSectionSize()); // a wrapped line
    auto topLineStays = [&] {
        const int row = monitortest::rowOfId(*grid_->model(), topKey);
        return grid_->view()->rowAt(0) == row && grid_->view()->rowViewportPosition(row) == topY &&
               grid_->view()->rowHeight(row) == topHeight;
    };

    // No reset ever: a refresh with no new line tells the view nothing, new lines are inserted.
    const int value = bar->value();
    const int maximum = bar->maximum();
    QSignalSpy resets(grid_->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(grid_->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(grid_->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy layouts(grid_->model(), &QAbstractItemModel::layoutChanged);
    QSignalSpy heights(grid_->view()->verticalHeader(), &QHeaderView::sectionResized);
    grid_->refreshUpTo(lines);
    QVERIFY(grid_->settle());
    QVERIFY(topLineStays());
    QCOMPARE(heights.size(), 0); // nothing laid out again
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(layouts.size(), 0);
    QCOMPARE(bar->value(), value);
    QCOMPARE(bar->maximum(), maximum);

    grid_->refreshUpTo(lines + 3); // three new lines above
    QVERIFY(grid_->settle());
    QVERIFY(topLineStays());
    QCOMPARE(resets.size(), 0);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(grid_->rows(), lines + 3);
    // The current row is the newest line, off screen; the view did not follow it.
    QCOMPARE(grid_->view()->currentIndex().row(), 0);
    QCOMPARE(grid_->keyAt(0), lines + 3);
    QVERIFY(!grid_->view()->atTop());

    // A click on a header sorts anew: the top row becomes the current one, the view goes there.
    QHeaderView* header = grid_->view()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
    QVERIFY(grid_->view()->atTop());
    QCOMPARE(grid_->view()->currentIndex().row(), 0);
    QCOMPARE(grid_->keyAt(0), 1);
}

void GridReadingTest::changedLineMeasuredAgain() {
    // A line whose text changed is announced, and measured again: a wrapped line now one line.
    QScrollBar* bar = grid_->view()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    QVERIFY(grid_->settle());
    int row = grid_->view()->rowAt(0) + 1;
    while (grid_->keyAt(row) % 3 != 0)
        ++row;
    QVERIFY(grid_->view()->rowHeight(row) > grid_->view()->verticalHeader()->defaultSectionSize());
    const qint64 key = grid_->keyAt(row);
    QSignalSpy changed(grid_->model(), &QAbstractItemModel::dataChanged);
    grid_->widget()->refresh(
        [&] { grid_->cells().rows[int(300 - key)].message = QStringLiteral("нов текст"); });
    QCOMPARE(changed.size(), 1);
    QVERIFY(grid_->settle());
    QCOMPARE(grid_->keyAt(row), key);
    QCOMPARE(grid_->view()->rowHeight(row), grid_->view()->verticalHeader()->defaultSectionSize());
}

void GridReadingTest::atTheTopNewLinesAppearAbove() {
    QVERIFY(grid_->view()->atTop());
    for (const int newest : {303, 306}) {
        grid_->refreshUpTo(newest);
        QVERIFY(grid_->settle());
        QVERIFY(grid_->view()->atTop());
        QCOMPARE(grid_->view()->rowAt(0), 0);
        QCOMPARE(grid_->view()->rowViewportPosition(0), 0);
        QCOMPARE(grid_->keyAt(0), newest);
        QCOMPARE(grid_->view()->currentIndex().row(), 0);
        QVERIFY(grid_->view()->selectionModel()->isRowSelected(0));
        // Away and back again: the view is at the top once more.
        grid_->view()->verticalScrollBar()->setValue(500);
        QVERIFY(grid_->settle());
        grid_->view()->scrollToTop();
        QVERIFY(grid_->settle());
    }
}

void GridReadingTest::keyboardKeepsItsLineAcrossNewLines() {
    for (int page = 0; page < 3; ++page)
        QTest::keyClick(grid_->view(), Qt::Key_PageDown);
    const qint64 mine = grid_->currentKey();
    const int rowBefore = grid_->view()->currentIndex().row();
    QVERIFY(mine < 290);
    QVERIFY(!grid_->widget()->followsNewest());

    QSignalSpy resets(grid_->model(), &QAbstractItemModel::modelReset);
    grid_->refreshUpTo(303);
    QVERIFY(grid_->settle());
    QCOMPARE(resets.size(), 0);
    QCOMPARE(grid_->currentKey(), mine); // still the operator's line, three rows further down
    QCOMPARE(grid_->view()->currentIndex().row(), rowBefore + 3);
    QCOMPARE(grid_->view()->selectionModel()->selectedRows().size(), 1);
    QVERIFY(grid_->view()->selectionModel()->isRowSelected(rowBefore + 3));
    QTest::keyClick(grid_->view(), Qt::Key_Down);
    QCOMPARE(grid_->currentKey(), mine - 1);
    QTest::keyClick(grid_->view(), Qt::Key_PageDown);
    QVERIFY2(grid_->currentKey() < mine - 1, "PgDn goes on from the operator's line");
    const qint64 paged = grid_->currentKey();
    grid_->refreshUpTo(303);
    QTest::keyClick(grid_->view(), Qt::Key_Down);
    QCOMPARE(grid_->currentKey(), paged - 1);

    // Ctrl+Home: the newest line again, which the current row then follows.
    QTest::keyClick(grid_->view(), Qt::Key_Home, Qt::ControlModifier);
    QVERIFY(grid_->widget()->followsNewest());
    QVERIFY(grid_->view()->atTop());
    QCOMPARE(grid_->currentKey(), 303);
    grid_->refreshUpTo(305);
    QCOMPARE(grid_->currentKey(), 305);
    QVERIFY(grid_->view()->selectionModel()->isRowSelected(0));
}

void GridReadingTest::homeAndEndGoToTheLinesAsShown_data() {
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

void GridReadingTest::homeAndEndGoToTheLinesAsShown() {
    QFETCH(Qt::SortOrder, order);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(qint64, expected);
    QFETCH(bool, follows);
    grid_->view()->sortByColumn(0, order);
    QTest::keyClick(grid_->view(), Qt::Key_Down);
    QTest::keyClick(grid_->view(), Qt::Key(key), modifiers);
    QCOMPARE(grid_->currentKey(), expected);
    // The selection follows, as with the arrows: the current line alone.
    auto currentLineAloneSelected = [this] {
        const QModelIndexList selected = grid_->view()->selectionModel()->selectedRows();
        return selected.size() == 1 && selected.first().row() == grid_->view()->currentIndex().row();
    };
    QVERIFY(currentLineAloneSelected());
    QCOMPARE(grid_->widget()->followsNewest(), follows);
    const QRect line = grid_->view()->visualRect(grid_->view()->currentIndex());
    QVERIFY(line.intersects(grid_->view()->viewport()->rect()));

    grid_->refreshUpTo(301);
    QCOMPARE(grid_->currentKey(), follows ? 301 : expected);
    QVERIFY(currentLineAloneSelected());
}

void GridReadingTest::keyboardReachesTheFilter() {
    QVERIFY(grid_->activate());
    QLineEdit* filter = grid_->widget()->filterEdit();
    QTest::keyClick(grid_->view(), Qt::Key_Tab);
    QTRY_VERIFY(filter->hasFocus());
    QTest::keyClick(filter, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(grid_->view()->hasFocus());
    QTest::keyClick(grid_->view(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(filter->hasFocus());
    QTest::keyClicks(filter, QStringLiteral("12"));
    QVERIFY(grid_->rows() < 300);
    QTest::keyClick(filter, Qt::Key_Escape);
    QCOMPARE(filter->text(), QString());
    QCOMPARE(grid_->rows(), 300);
    QTRY_VERIFY(grid_->view()->hasFocus());
}

void GridReadingTest::markerCountsNewLinesAndGoesToTheNewest() {
    QToolButton* marker = grid_->widget()->bar()->newLinesMarker();
    grid_->refreshUpTo(302);
    QVERIFY(marker->isHidden()); // at the top the new lines are in sight

    grid_->view()->scrollTo(grid_->model()->index(150, 0), QAbstractItemView::PositionAtTop);
    QVERIFY(grid_->settle());
    const qint64 topKey = grid_->keyAt(grid_->view()->rowAt(0));
    const int topY = grid_->view()->rowViewportPosition(grid_->view()->rowAt(0));
    grid_->refreshUpTo(305);
    QVERIFY(marker->isVisible());
    QCOMPARE(marker->text(), QStringLiteral("↑ 3 нови реда"));
    // What the operator reads did not move.
    QCOMPARE(grid_->keyAt(grid_->view()->rowAt(0)), topKey);
    QCOMPARE(grid_->view()->rowViewportPosition(grid_->view()->rowAt(0)), topY);
    grid_->refreshUpTo(314);
    QCOMPARE(marker->text(), QStringLiteral("↑ 12 нови реда"));
    QTest::mouseClick(marker, Qt::LeftButton);
    QVERIFY(grid_->view()->atTop());
    QCOMPARE(grid_->currentKey(), 314);
    QVERIFY(marker->isHidden());
    grid_->refreshUpTo(314);
    QVERIFY(marker->isHidden());

    // Oldest first the new lines land below, out of sight.
    grid_->view()->sortByColumn(0, Qt::AscendingOrder);
    QVERIFY(grid_->settle());
    grid_->refreshUpTo(315);
    QCOMPARE(marker->text(), QStringLiteral("↓ 1 нов ред"));
    // Ctrl+Home goes to the top line as shown (the oldest), Ctrl+End to the bottom one (the
    // newest), the selection following; the current row follows the newest line again.
    QTest::keyClick(grid_->view(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(grid_->currentKey(), 1);
    QCOMPARE(grid_->view()->selectionModel()->selectedRows().size(), 1);
    QVERIFY(grid_->view()->selectionModel()->isRowSelected(0));
    QVERIFY(!grid_->widget()->followsNewest());
    QTest::keyClick(grid_->view(), Qt::Key_End, Qt::ControlModifier);
    QVERIFY(grid_->settle());
    QCOMPARE(grid_->currentKey(), 315);
    QVERIFY(grid_->view()->selectionModel()->isRowSelected(grid_->view()->currentIndex().row()));
    QVERIFY(marker->isHidden());
    QVERIFY(grid_->widget()->followsNewest());
    grid_->refreshUpTo(316);
    QCOMPARE(grid_->currentKey(), 316);

    // The marker goes to the newest line whatever the sort.
    QTest::keyClick(grid_->view(), Qt::Key_Home);
    QVERIFY(!grid_->widget()->followsNewest());
    grid_->view()->scrollToTop();
    grid_->refreshUpTo(317);
    QVERIFY(marker->isVisible());
    QTest::mouseClick(marker, Qt::LeftButton);
    QCOMPARE(grid_->currentKey(), 317);
    QVERIFY(grid_->widget()->followsNewest());
    QVERIFY(marker->isHidden());
}

QTEST_MAIN(GridReadingTest)
#include "test_grid_reading.moc"
