// The log grid over lines built in memory, no server: the keyboard's place across new lines,
// Home and End, the current row that follows the newest line, the new-lines marker, and a
// refresh that brings nothing new costing the view nothing.

#include "MemoryCells.h"
#include "ShownRows.h"
#include "monitor/LogGrid.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using monitortest::idAt;
using monitortest::MemoryCells;

namespace {

// Every third line wraps over several text lines.
MemoryCells::Row lineOf(qint64 id) {
    QString text = QStringLiteral("ред %1 ").arg(id);
    if (id % 3 == 0)
        text += QStringLiteral("превалутиране на сумите в таблица ФАКТУРИ ").repeated(8);
    return {id, text, QDateTime(QDate(2026, 3, 1), QTime(10, 0)).addSecs(id)};
}

} // namespace

class GridMemoryTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void keyboardKeepsItsLineAcrossNewLines();
    void homeAndEndGoToTheLinesAsShown_data();
    void homeAndEndGoToTheLinesAsShown();
    void nothingNewCostsTheViewNothing();
    void markerCountsNewLinesAndGoesToTheNewest();

private:
    // Lines up to `newest` read again, newest first, as every refresh reads them.
    void refreshUpTo(qint64 newest);
    qint64 currentKey() const { return idAt(*grid_->model(), view()->currentIndex().row()); }
    monitor::LogTableView* view() const { return grid_->view(); }

    MemoryCells rows_;
    std::unique_ptr<monitor::LogGrid> grid_;
};

void GridMemoryTest::refreshUpTo(qint64 newest) {
    grid_->refresh([&] {
        rows_.rows.clear();
        for (qint64 id = newest; id > 0; --id)
            rows_.rows << lineOf(id);
        rows_.current = 0;
    });
}

void GridMemoryTest::init() {
    grid_ = std::make_unique<monitor::LogGrid>();
    grid_->resize(900, 600);
    grid_->lines()->setCells(&rows_);
    refreshUpTo(300);
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    QTRY_VERIFY(!view()->fitPending());
    QCOMPARE(currentKey(), 300);
}

void GridMemoryTest::cleanup() {
    grid_.reset();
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
    QCOMPARE(resets.size(), 0);
    QCOMPARE(currentKey(), mine); // still the operator's line, three rows further down
    QCOMPARE(view()->currentIndex().row(), rowBefore + 3);
    QCOMPARE(view()->selectionModel()->selectedRows().size(), 1);
    QVERIFY(view()->selectionModel()->isRowSelected(rowBefore + 3));
    QTest::keyClick(view(), Qt::Key_Down);
    QCOMPARE(currentKey(), mine - 1);

    // Up to the newest line by the keys: the current row follows it again.
    QTest::keyClick(view(), Qt::Key_Home);
    QVERIFY(grid_->followsNewest());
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
    const QModelIndexList selected = view()->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().row(), view()->currentIndex().row());
    QCOMPARE(grid_->followsNewest(), follows);
    const QRect line = view()->visualRect(view()->currentIndex());
    QVERIFY(line.intersects(view()->viewport()->rect()));

    refreshUpTo(301);
    QCOMPARE(currentKey(), follows ? 301 : expected);
}

void GridMemoryTest::nothingNewCostsTheViewNothing() {
    QScrollBar* bar = view()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    QTRY_VERIFY(!view()->fitPending());
    const int value = bar->value();
    QSignalSpy heights(view()->verticalHeader(), &QHeaderView::sectionResized);
    QSignalSpy inserted(grid_->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(grid_->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy layouts(grid_->model(), &QAbstractItemModel::layoutChanged);
    refreshUpTo(300);
    QCoreApplication::processEvents();
    QCOMPARE(heights.size(), 0);
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(layouts.size(), 0);
    QCOMPARE(bar->value(), value);

    // A line whose text changed is announced, and measured again: a wrapped line now one line.
    int row = view()->rowAt(0) + 1;
    while (idAt(*grid_->model(), row) % 3 != 0)
        ++row;
    QVERIFY(view()->rowHeight(row) > view()->verticalHeader()->defaultSectionSize());
    const qint64 key = idAt(*grid_->model(), row);
    grid_->refresh([&] { rows_.rows[int(300 - key)].message = QStringLiteral("нов текст"); });
    QCOMPARE(changed.size(), 1);
    QTRY_VERIFY(!view()->fitPending());
    QCOMPARE(idAt(*grid_->model(), row), key);
    QCOMPARE(view()->rowHeight(row), view()->verticalHeader()->defaultSectionSize());
}

void GridMemoryTest::markerCountsNewLinesAndGoesToTheNewest() {
    QToolButton* marker = grid_->bar()->newLinesMarker();
    refreshUpTo(302);
    QVERIFY(marker->isHidden()); // at the top the new lines are in sight

    view()->scrollTo(grid_->model()->index(150, 0), QAbstractItemView::PositionAtTop);
    QTRY_VERIFY(!view()->fitPending());
    const qint64 topKey = idAt(*grid_->model(), view()->rowAt(0));
    const int topY = view()->rowViewportPosition(view()->rowAt(0));
    refreshUpTo(305);
    QCOMPARE(marker->text(), QStringLiteral("↑ 3 нови реда"));
    // What the operator reads did not move.
    QCOMPARE(idAt(*grid_->model(), view()->rowAt(0)), topKey);
    QCOMPARE(view()->rowViewportPosition(view()->rowAt(0)), topY);
    QTest::mouseClick(marker, Qt::LeftButton);
    QVERIFY(view()->atTop());
    QCOMPARE(currentKey(), 305);
    QVERIFY(marker->isHidden());

    // Oldest first the newest line is below; the marker goes there whatever the sort.
    view()->sortByColumn(0, Qt::AscendingOrder);
    refreshUpTo(306);
    QCOMPARE(marker->text(), QStringLiteral("↓ 1 нов ред"));
    QTest::keyClick(view(), Qt::Key_Home);
    QVERIFY(!grid_->followsNewest());
    QTest::mouseClick(marker, Qt::LeftButton);
    QCOMPARE(currentKey(), 306);
    QVERIFY(grid_->followsNewest());
    QVERIFY(marker->isHidden());
}

QTEST_MAIN(GridMemoryTest)
#include "test_grid_memory.moc"
