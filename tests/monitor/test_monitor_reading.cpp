// The operator's place in the log across refresh ticks: where the view stays, the current
// row, the selection and copying what was selected.

#include "MonitorHarness.h"
#include "TestDb.h"
#include "app/Startup.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using monitortest::insertLine;
using monitortest::Monitor;
using monitortest::words;
using testdb::TestDatabase;

namespace {

// 300 lines, every third one wrapped over several text lines.
void writeLog(const TestDatabase& db, int from, int count) {
    QStringList lines;
    for (int i = from; i < from + count; ++i)
        lines << insertLine(QStringLiteral("Q%1 ").arg(i + 1) + words(i % 3 == 0 ? 260 : 30, i));
    db.exec(lines);
}

} // namespace

class MonitorReadingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void scrolledAwayTheTopLineStays();
    void atTheTopNewLinesAppearAbove();
    void heightsKeptAfterManyLinesWereRead();
    void copySelectedRowsAfterTicks();
    void keyboardKeepsItsPlace();
    void keyboardReachesTheFilter();
    void newLinesMarkedWhileAway();
};

void MonitorReadingTest::initTestCase() {
    app::applyProcessSettings(QStringLiteral("Vantrel"));
}

void MonitorReadingTest::scrolledAwayTheTopLineStays() {
    TestDatabase db(QStringLiteral("monitor_place_scrolled"));
    db.createNotarySchema();
    writeLog(db, 0, 300);
    Monitor m(db.connectionName());
    m.showAt(900, 600);
    auto* view = m.grid().view();
    QScrollBar* bar = view->verticalScrollBar();
    // Down to a wrapped line in the middle (Q220), its top a little above the view's edge.
    view->scrollTo(m.model().index(80, 1), QAbstractItemView::PositionAtTop);
    bar->setValue(bar->value() + 7);
    m.settle();
    QVERIFY(!view->atTop());
    const int top = view->rowAt(0);
    const qint64 topKey = m.key(top);
    const int topY = view->rowViewportPosition(top);
    const int topHeight = view->rowHeight(top);
    QVERIFY(topY < 0);
    QVERIFY(topHeight > view->verticalHeader()->defaultSectionSize()); // a wrapped line
    auto topLineStays = [&] {
        const int row = m.rowOfKey(topKey);
        return view->rowAt(0) == row && view->rowViewportPosition(row) == topY &&
               view->rowHeight(row) == topHeight;
    };

    // A tick is no reset: a tick with no new line tells the view nothing, new lines are inserted.
    QSignalSpy resets(&m.model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&m.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy heights(view->verticalHeader(), &QHeaderView::sectionResized);
    m.tick(); // no new line
    m.settle();
    QVERIFY(topLineStays());
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(heights.size(), 0); // nothing laid out again

    writeLog(db, 300, 3);
    m.tick(); // three new lines above
    m.settle();
    QVERIFY(topLineStays());
    QCOMPARE(resets.size(), 0);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(m.rows(), 303);
    // The current row is the newest line, off screen; the view did not follow it.
    QCOMPARE(view->currentIndex().row(), 0);
    QCOMPARE(m.key(0), 303);
    QVERIFY(!view->atTop());

    // A click on a header sorts anew: the top row becomes the current one, the view goes there.
    QHeaderView* header = view->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
    QVERIFY(view->atTop());
    QCOMPARE(view->currentIndex().row(), 0);
    QCOMPARE(m.key(0), 1);
}

void MonitorReadingTest::atTheTopNewLinesAppearAbove() {
    TestDatabase db(QStringLiteral("monitor_place_top"));
    db.createNotarySchema();
    writeLog(db, 0, 300);
    Monitor m(db.connectionName());
    m.showAt(900, 600);
    auto* view = m.grid().view();
    QVERIFY(view->atTop());
    for (const int newest : {303, 306}) {
        writeLog(db, newest - 3, 3);
        m.tick();
        m.settle();
        QVERIFY(view->atTop());
        QCOMPARE(view->rowAt(0), 0);
        QCOMPARE(view->rowViewportPosition(0), 0);
        QCOMPARE(m.key(0), newest);
        QCOMPARE(view->currentIndex().row(), 0);
        QVERIFY(view->selectionModel()->isRowSelected(0));
        // Away and back again: the view is at the top once more.
        view->verticalScrollBar()->setValue(500);
        m.settle();
        view->scrollToTop();
        m.settle();
    }
}

void MonitorReadingTest::heightsKeptAfterManyLinesWereRead() {
    // More lines read through than the grid remembers heights for: the wrapped ones keep
    // theirs, so a tick moves neither the scroll bar nor the line at the top.
    TestDatabase db(QStringLiteral("monitor_place_long"));
    db.createNotarySchema();
    writeLog(db, 0, 6000);
    Monitor m(db.connectionName());
    m.showAt(900, 600);
    auto* view = m.grid().view();
    QScrollBar* bar = view->verticalScrollBar();
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + view->viewport()->height());
        m.settle();
    }
    bar->setValue(bar->maximum() / 2);
    m.settle();
    const int maximum = bar->maximum();
    const int top = view->rowAt(0);
    const qint64 topKey = m.key(top);
    const int topY = view->rowViewportPosition(top);

    m.tick();
    m.settle();
    QCOMPARE(bar->maximum(), maximum);
    QCOMPARE(view->rowAt(0), m.rowOfKey(topKey));
    QCOMPARE(view->rowViewportPosition(view->rowAt(0)), topY);
}

void MonitorReadingTest::copySelectedRowsAfterTicks() {
    TestDatabase db(QStringLiteral("monitor_copy"));
    db.createNotarySchema();
    db.exec({insertLine(QStringLiteral("едно")), insertLine(QStringLiteral("две\r\nвтори ред")),
             insertLine(QStringLiteral("три")), insertLine(QStringLiteral("четири"))});
    Monitor m(db.connectionName());
    m.showAt(900, 600);
    auto* view = m.grid().view();
    auto rowText = [&](qint64 key) {
        const int row = m.rowOfKey(key);
        return m.text(row, QStringLiteral("LOG_ID")) + QLatin1Char('\t') +
               m.text(row, QStringLiteral("LOG_MSG")).replace(QStringLiteral("\r\n"), QStringLiteral(" ")) +
               QLatin1Char('\t') + m.text(row, QStringLiteral("LOG_TS")) + QLatin1Char('\n');
    };
    // The operator picks an older line; the current row stays on it through the ticks.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(m.model().index(2, 1)).center());
    QCOMPARE(m.key(view->currentIndex().row()), 2);
    db.exec(insertLine(QStringLiteral("пет")));
    m.tick();
    m.tick();
    QCOMPARE(m.key(view->currentIndex().row()), 2);
    QCOMPARE(m.key(0), 5);

    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    QTest::keySequence(view, QKeySequence::Copy);
    QCOMPARE(clipboard->text(), rowText(2));

    // Two lines, top to bottom, through the context menu's command.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      view->visualRect(m.model().index(m.rowOfKey(4), 1)).center());
    m.tick();
    QAction* copy = m.grid().copyAction();
    QCOMPARE(copy->text(), QStringLiteral("Копирай"));
    QVERIFY(view->actions().contains(copy));
    QCOMPARE(view->contextMenuPolicy(), Qt::ActionsContextMenu);
    clipboard->clear();
    copy->trigger();
    QCOMPARE(clipboard->text(), rowText(4) + rowText(2));

    // A range extended with Shift after a tick starts at the line picked, which a new line
    // moved down a row.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(m.model().index(0, 1)).center());
    db.exec(insertLine(QStringLiteral("шест")));
    m.tick();
    QCOMPARE(m.key(0), 6);
    QCOMPARE(view->currentIndex().row(), 1);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      view->visualRect(m.model().index(m.rowOfKey(3), 1)).center());
    m.tick();
    clipboard->clear();
    copy->trigger();
    QCOMPARE(clipboard->text(), rowText(5) + rowText(4) + rowText(3));

    // With nothing selected the grid selects the newest line itself; the operator's click on
    // that same line makes it theirs, and it stays picked when a newer line comes.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    view->clearSelection();
    m.tick();
    QVERIFY(view->selectionModel()->isRowSelected(0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(m.model().index(0, 1)).center());
    db.exec(insertLine(QStringLiteral("седем")));
    m.tick();
    QCOMPARE(m.key(0), 7);
    clipboard->clear();
    copy->trigger();
    QCOMPARE(clipboard->text(), rowText(6));
}

void MonitorReadingTest::keyboardKeepsItsPlace() {
    TestDatabase db(QStringLiteral("monitor_keys_place"));
    db.createNotarySchema();
    writeLog(db, 0, 300);
    Monitor m(db.connectionName());
    m.showAt(900, 600);
    auto* view = m.grid().view();
    auto currentKey = [&] { return m.key(view->currentIndex().row()); };
    m.tick(); // the dataset's current record is the newest line from the first tick on
    QCOMPARE(currentKey(), 300);

    for (int page = 0; page < 3; ++page)
        QTest::keyClick(view, Qt::Key_PageDown);
    const qint64 mine = currentKey();
    const int rowBefore = view->currentIndex().row();
    QVERIFY(mine < 290);
    writeLog(db, 300, 3);
    m.tick();
    m.settle();
    QCOMPARE(currentKey(), mine); // still the operator's line, three rows further down now
    QCOMPARE(view->currentIndex().row(), rowBefore + 3);
    QTest::keyClick(view, Qt::Key_PageDown);
    QVERIFY2(currentKey() < mine, "PgDn goes on from the operator's line");
    const qint64 paged = currentKey();
    m.tick();
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(currentKey(), paged - 1);

    // Ctrl+Home: the newest line again, which the current row then follows.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QVERIFY(m.grid().followsNewest());
    QVERIFY(view->atTop());
    QCOMPARE(currentKey(), 303);
    writeLog(db, 303, 2);
    m.tick();
    QCOMPARE(currentKey(), 305);
    QVERIFY(view->selectionModel()->isRowSelected(0));
}

void MonitorReadingTest::keyboardReachesTheFilter() {
    TestDatabase db(QStringLiteral("monitor_keys_filter"));
    db.createNotarySchema();
    writeLog(db, 0, 30);
    Monitor m(db.connectionName());
    QVERIFY(m.activate());
    auto* view = m.grid().view();
    QLineEdit* filter = m.grid().filterEdit();

    QTest::keyClick(view, Qt::Key_Tab);
    QTRY_VERIFY(filter->hasFocus());
    QTest::keyClick(filter, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(view->hasFocus());
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(filter->hasFocus());
    QTest::keyClicks(filter, QStringLiteral("Q1"));
    QVERIFY(m.rows() < 30);
    QTest::keyClick(filter, Qt::Key_Escape);
    QCOMPARE(filter->text(), QString());
    QCOMPARE(m.rows(), 30);
    QTRY_VERIFY(view->hasFocus());
}

void MonitorReadingTest::newLinesMarkedWhileAway() {
    TestDatabase db(QStringLiteral("monitor_new_lines"));
    db.createNotarySchema();
    writeLog(db, 0, 300);
    Monitor m(db.connectionName());
    m.showAt(900, 600);
    auto* view = m.grid().view();
    QToolButton* marker = m.grid().bar()->newLinesMarker();
    writeLog(db, 300, 2);
    m.tick();
    QVERIFY(marker->isHidden()); // at the top the new lines are in sight

    view->scrollTo(m.model().index(150, 0), QAbstractItemView::PositionAtTop);
    m.settle();
    writeLog(db, 302, 3);
    m.tick();
    QVERIFY(marker->isVisible());
    QCOMPARE(marker->text(), QStringLiteral("↑ 3 нови реда"));
    writeLog(db, 305, 9);
    m.tick();
    QCOMPARE(marker->text(), QStringLiteral("↑ 12 нови реда"));

    QTest::mouseClick(marker, Qt::LeftButton);
    QVERIFY(view->atTop());
    QCOMPARE(m.key(view->currentIndex().row()), 314);
    QVERIFY(marker->isHidden());
    m.tick();
    QVERIFY(marker->isHidden());

    // Oldest first: the new lines land below, out of sight.
    view->sortByColumn(0, Qt::AscendingOrder);
    m.settle();
    writeLog(db, 314, 1);
    m.tick();
    QCOMPARE(marker->text(), QStringLiteral("↓ 1 нов ред"));
    // Ctrl+Home goes to the top line as shown (the oldest), Ctrl+End to the bottom one (the
    // newest), the selection following; the current row follows the newest line again.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(m.key(view->currentIndex().row()), 1);
    QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
    QVERIFY(view->selectionModel()->isRowSelected(0));
    QVERIFY(!m.grid().followsNewest());
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    m.settle();
    QCOMPARE(m.key(view->currentIndex().row()), 315);
    QVERIFY(view->selectionModel()->isRowSelected(view->currentIndex().row()));
    QVERIFY(marker->isHidden());
    QVERIFY(m.grid().followsNewest());
    writeLog(db, 315, 1);
    m.tick();
    QCOMPARE(m.key(view->currentIndex().row()), 316);
    // The marker goes to the newest line whatever the sort.
    QTest::keyClick(view, Qt::Key_Home);
    view->scrollToTop();
    writeLog(db, 316, 1);
    m.tick();
    QVERIFY(marker->isVisible());
    QTest::mouseClick(marker, Qt::LeftButton);
    QCOMPARE(m.key(view->currentIndex().row()), 317);
    QVERIFY(m.grid().followsNewest());
}

QTEST_MAIN(MonitorReadingTest)
#include "test_monitor_reading.moc"
