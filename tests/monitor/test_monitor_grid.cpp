// The monitor's log grid and refresh tick against the test server.

#include "MonitorHarness.h"
#include "TestDb.h"
#include "app/Startup.h"

#include "app/ElidedLabel.h"

#include <QHeaderView>
#include <QTest>

#include <cmath>
#include <ctime>

using monitortest::insertLine;
using monitortest::Monitor;
using testdb::TestDatabase;

namespace {

const QString kBareSchemaLog = QStringLiteral(
    "create table EURO_LOG (LOG_ID integer not null primary key, LOG_MSG varchar(4000), LOG_TS timestamp)");

} // namespace

class MonitorGridTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void emptyLogShowsHeadersAndZero();
    void newestFirstBeforeTheFirstTick();
    void stampInASkippedHourShownAsStored();
    void committedLinesAppearAtTheNextTickUncommittedNever();
    void startupFailures_data();
    void startupFailures();
};

void MonitorGridTest::initTestCase() {
    // An office's time zone, with clock changes.
    qputenv("TZ", "Europe/Sofia");
    tzset();
    app::applyProcessSettings(QStringLiteral("Vantrel"));
}

void MonitorGridTest::emptyLogShowsHeadersAndZero() {
    TestDatabase db(QStringLiteral("monitor_empty"));
    db.createNotarySchema();
    Monitor m(db.connectionName());
    QVERIFY(m.window.DM);
    QVERIFY(m.window.bConnected2DB);

    // What the window is made of, by the names the rest of the program and the tests use.
    auto* grid = m.window.findChild<QWidget*>(QStringLiteral("cxGrid1"));
    QVERIFY(grid);
    auto* view = grid->findChild<QTableView*>(QStringLiteral("cxGrid1DBTableView1"));
    QVERIFY(view);
    QCOMPARE(view, m.grid().view());
    auto* timer = m.window.findChild<QTimer*>(QStringLiteral("\u0430Timer"));
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 2000);
    // Each column's field in its header, and its design width as its share of the rows' width.
    const QList<std::tuple<QString, QString, int>> columns = {
        {QStringLiteral("cxGrid1DBTableView1LOG_ID"), QStringLiteral("LOG_ID"), 50},
        {QStringLiteral("cxGrid1DBTableView1LOG_MSG"), QStringLiteral("LOG_MSG"), 500},
        {QStringLiteral("cxGrid1DBTableView1LOG_TS"), QStringLiteral("LOG_TS"), 100}};
    const int available = view->viewport()->width();
    QVERIFY(available > 0);
    for (int i = 0; i < columns.size(); ++i) {
        const auto& [name, field, width] = columns[i];
        QVERIFY2(view->findChild<QObject*>(name), qPrintable(name));
        QCOMPARE(view->model()->headerData(i, Qt::Horizontal).toString(), field);
        QVERIFY2(
            std::abs(view->columnWidth(i) - available * width / 650.0) <= 2.0,
            qPrintable(QStringLiteral("%1: %2 of %3").arg(field).arg(view->columnWidth(i)).arg(available)));
    }
    QCOMPARE(view->horizontalHeader()->sortIndicatorSection(), 0);
    QCOMPARE(view->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    QCOMPARE(m.rows(), 0);
    QCOMPARE(m.footer(), QStringLiteral("0"));
    m.tick();
    QCOMPARE(m.rows(), 0);
    QCOMPARE(m.footer(), QStringLiteral("0"));
    QVERIFY(m.boxes.boxes.isEmpty());

    // The database's name in the status bar, as the connection gave it; in a window beside
    // another (680 pixels) cut short with an ellipsis, whole in its tooltip.
    m.showAt(680, 600);
    auto* panel = qobject_cast<app::ElidedLabel*>(m.window.statusPanel(1));
    QVERIFY(panel);
    QCOMPARE(panel->text(), db.connectionName());
    panel->repaint();
    QVERIFY2(panel->shownText().endsWith(QChar(0x2026)), qPrintable(panel->shownText()));
    QCOMPARE(panel->toolTip(), db.connectionName());
}

void MonitorGridTest::newestFirstBeforeTheFirstTick() {
    TestDatabase db(QStringLiteral("monitor_startup"));
    db.createNotarySchema();
    // Inserted out of key order, so the table's natural order is neither ascending nor descending.
    db.exec({QStringLiteral("insert into EURO_LOG values (2, 'втори', '2026-03-01 10:00:02')"),
             QStringLiteral("insert into EURO_LOG values (1, 'първи', '2026-03-01 10:00:01')"),
             QStringLiteral("insert into EURO_LOG values (3, 'трети', '2026-03-01 10:00:03')")});
    Monitor m(db.connectionName());
    QCOMPARE(m.ids(), (QList<qint64>{3, 2, 1}));
    QCOMPARE(m.footer(), QStringLiteral("3"));
    QCOMPARE(m.text(0, QStringLiteral("LOG_MSG")), QStringLiteral("трети"));
    QCOMPARE(m.text(0, QStringLiteral("LOG_TS")), QStringLiteral("01.03.2026 10:00:03"));
    // The current row is the dataset's current record (its first row), wherever it is shown.
    const int current = m.grid().view()->currentIndex().row();
    QVERIFY(current >= 0);
    QCOMPARE(m.text(current, QStringLiteral("LOG_ID")).toInt(),
             m.window.DM->IBEuroLog.FieldByName(QStringLiteral("LOG_ID")).asInteger());

    m.tick();
    QCOMPARE(m.ids(), (QList<qint64>{3, 2, 1}));
    QCOMPARE(m.grid().view()->currentIndex().row(), 0);
}

void MonitorGridTest::stampInASkippedHourShownAsStored() {
    // Sofia's clocks went from 03:00 to 04:00 that night; the line keeps its wall-clock time.
    TestDatabase db(QStringLiteral("monitor_clock_change"));
    db.createNotarySchema();
    db.exec(QStringLiteral("insert into EURO_LOG values (1, 'смяна на часа', '2026-03-29 03:30:00')"));
    Monitor m(db.connectionName());
    QCOMPARE(m.text(0, QStringLiteral("LOG_TS")), QStringLiteral("29.03.2026 03:30:00"));
    m.tick();
    QCOMPARE(m.text(0, QStringLiteral("LOG_TS")), QStringLiteral("29.03.2026 03:30:00"));
}

void MonitorGridTest::committedLinesAppearAtTheNextTickUncommittedNever() {
    TestDatabase db(QStringLiteral("monitor_commit"));
    db.createNotarySchema();
    db.exec(insertLine(QStringLiteral("начало")));
    Monitor m(db.connectionName());
    QCOMPARE(m.rows(), 1);
    // The monitor's transaction as the server knows it: a tick must neither end nor restart it.
    const QString monitorTransactions =
        QStringLiteral("select cast(list(MON$TRANSACTION_ID) as varchar(200)) from MON$TRANSACTIONS "
                       "where MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    const QString transactionBefore = db.queryString(monitorTransactions);
    QVERIFY2(transactionBefore.toLongLong() > 0, qPrintable(transactionBefore));

    db.exec(insertLine(QStringLiteral("потвърден ред")));
    QCOMPARE(m.rows(), 1); // nothing moves between ticks
    m.tick();
    QCOMPARE(m.rows(), 2);
    QCOMPARE(m.text(0, QStringLiteral("LOG_MSG")), QStringLiteral("потвърден ред"));
    QCOMPARE(m.grid().view()->currentIndex().row(), 0);

    {
        // Another program's line that is written but not committed yet.
        auto writer = db.attach();
        fb::Transaction pending(*writer, testdb::readCommittedTpb());
        fb::Statement insert(pending, insertLine(QStringLiteral("непотвърден ред")));
        insert.execute(pending);
        m.tick();
        QCOMPARE(m.rows(), 2);
        QCOMPARE(m.text(0, QStringLiteral("LOG_MSG")), QStringLiteral("потвърден ред"));
        pending.commit();
    }
    m.tick();
    QCOMPARE(m.rows(), 3);
    QCOMPARE(m.text(0, QStringLiteral("LOG_MSG")), QStringLiteral("непотвърден ред"));
    QCOMPARE(m.footer(), QStringLiteral("3"));
    QCOMPARE(db.queryString(monitorTransactions), transactionBefore);
    QVERIFY(m.boxes.boxes.isEmpty());
}

void MonitorGridTest::startupFailures_data() {
    QTest::addColumn<QStringList>("schema");
    QTest::addColumn<bool>("dataModule");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("panel2");
    QTest::addColumn<int>("rowsAtStart");

    const QString firma =
        QStringLiteral("create table FIRMA (ID integer, NAME varchar(100), GRAD varchar(50))");
    const QString firmRow = QStringLiteral("insert into FIRMA values (4711, 'Нотариус', 'Пловдив')");
    const QString line = QStringLiteral("insert into EURO_LOG values (1, 'ред', current_timestamp)");
    // The log cannot be opened: the data module is gone though the connection step had run.
    QTest::newRow("no EURO_LOG") << QStringList{firma, firmRow} << false << true
                                 << QStringLiteral("Vantrel,  Рег.№ 4711")
                                 << QStringLiteral("Not Connected to DB") << 0;
    // The firm row cannot be read: the log shows as it was at start-up and is never refreshed.
    QTest::newRow("no FIRMA") << QStringList{kBareSchemaLog, line} << true << false
                              << QStringLiteral("Vantrel") << QString() << 1;
}

void MonitorGridTest::startupFailures() {
    QFETCH(QStringList, schema);
    QFETCH(bool, dataModule);
    QFETCH(bool, connected);
    QFETCH(QString, caption);
    QFETCH(QString, panel2);
    QFETCH(int, rowsAtStart);
    TestDatabase db(QStringLiteral("monitor_startup_failure_%1").arg(int(dataModule)));
    db.exec(schema);
    Monitor m(db.connectionName());
    QCOMPARE(bool(m.window.DM), dataModule);
    QCOMPARE(m.window.bConnected2DB, connected);
    QCOMPARE(m.window.windowTitle(), caption);
    QCOMPARE(m.window.statusText(2), panel2);
    QCOMPARE(m.rows(), rowsAtStart);
    QCOMPARE(m.grid().view()->model()->columnCount(), 3);

    if (!dataModule)
        db.exec(
            {kBareSchemaLog, QStringLiteral("insert into EURO_LOG values (1, 'ред', current_timestamp)")});
    db.exec(QStringLiteral("insert into EURO_LOG values (2, 'нов ред', current_timestamp)"));
    m.tick();
    m.tick();
    QCOMPARE(m.rows(), rowsAtStart);
    QVERIFY(m.boxes.boxes.isEmpty());
}

QTEST_MAIN(MonitorGridTest)
#include "test_monitor_grid.moc"
