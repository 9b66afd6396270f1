// Copying what the operator selected, across refresh ticks over the lines as the dataset
// reads them from the server (a line break stored as CR LF included). The operator's place
// in the log across new lines is checked over lines in memory (test_grid_reading).

#include "MonitorHarness.h"
#include "TestDb.h"
#include "app/Startup.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

using monitortest::insertLine;
using monitortest::Monitor;
using testdb::TestDatabase;

class MonitorReadingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void copySelectedRowsAfterTicks();
};

void MonitorReadingTest::initTestCase() {
    app::applyProcessSettings(QStringLiteral("Vantrel"));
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

QTEST_MAIN(MonitorReadingTest)
#include "test_monitor_reading.moc"
