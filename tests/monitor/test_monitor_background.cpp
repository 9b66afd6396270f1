// The refresh reads the log on a thread of its own: the window answers while a read runs and
// shows the lines it had, a tick that comes meanwhile is skipped rather than queued, and the
// window's end does not wait for the read. EURO_LOG here is a view over a procedure that holds
// each read at a gate until the test opens it: the gate is a sequence, which every connection
// sees at once, outside any transaction, so "while the read runs" needs no timing.

#include "MonitorHarness.h"
#include "TestDb.h"
#include "app/Startup.h"

#include <QKeyEvent>
#include <QTest>

#include <memory>

using monitortest::Monitor;
using testdb::TestDatabase;

namespace {

// Each read of EURO_LOG counts itself in READS, waits while GATE is odd and counts in PASSED
// once it got past the gate. The wait gives up after some seconds, so that a read the program
// no longer waits for does not keep the server busy for long.
void createGatedLog(const TestDatabase& db) {
    db.exec(QStringList{
        QStringLiteral("create table FIRMA (ID integer, NAME varchar(100), GRAD varchar(50))"),
        QStringLiteral("insert into FIRMA values (4711, 'Нотариус Иванова', 'Пловдив')"),
        QStringLiteral("create sequence GATE"),
        QStringLiteral("create sequence READS"),
        QStringLiteral("create sequence PASSED"),
        QStringLiteral("create table LINES (LOG_ID integer not null primary key, LOG_MSG varchar(4000), "
                       "LOG_TS timestamp)"),
        QStringLiteral("create procedure GATED_LOG returns (LOG_ID integer, LOG_MSG varchar(4000), "
                       "LOG_TS timestamp) as "
                       "declare i bigint; "
                       "begin "
                       "  i = gen_id(READS, 1); "
                       "  i = 0; "
                       "  while (mod(gen_id(GATE, 0), 2) = 1 and i < 20000000) do i = i + 1; "
                       "  i = gen_id(PASSED, 1); "
                       "  for select LOG_ID, LOG_MSG, LOG_TS from LINES into LOG_ID, LOG_MSG, LOG_TS do "
                       "    suspend; "
                       "end"),
        QStringLiteral("create view EURO_LOG as select LOG_ID, LOG_MSG, LOG_TS from GATED_LOG"),
    });
}

void addLine(const TestDatabase& db, int id) {
    db.exec(QStringLiteral("insert into LINES values (%1, 'ред %1', current_timestamp)").arg(id));
}

qint64 sequence(const TestDatabase& db, const char* name) {
    return db.queryInt(QStringLiteral("select gen_id(%1, 0) from RDB$DATABASE").arg(QLatin1String(name)));
}

// Odd: shut.
void toggleGate(const TestDatabase& db) {
    db.queryInt(QStringLiteral("select gen_id(GATE, 1) from RDB$DATABASE"));
}

// Records in `order` when a key reaches the watched object.
class KeyWatch : public QObject {
public:
    explicit KeyWatch(QStringList& order) : order_(order) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            order_ << QStringLiteral("key");
        return QObject::eventFilter(watched, event);
    }

private:
    QStringList& order_;
};

} // namespace

class MonitorBackgroundTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void windowAnswersWhileTheReadRuns();
    void tickDuringAReadIsSkipped();
    void closingDuringAReadDoesNotWaitForIt();
};

void MonitorBackgroundTest::initTestCase() {
    app::applyProcessSettings(QStringLiteral("Vantrel"));
}

void MonitorBackgroundTest::windowAnswersWhileTheReadRuns() {
    TestDatabase db(QStringLiteral("monitor_gated_answer"));
    createGatedLog(db);
    addLine(db, 1);
    addLine(db, 2);
    Monitor m(db.connectionName());
    QCOMPARE(m.ids(), (QList<qint64>{2, 1}));
    fb::BackgroundRead& reader = m.window.DM->IBEuroLogReread;
    QStringList order;
    // After the grid's own: by then the read's lines are shown.
    connect(&reader, &fb::BackgroundRead::finished, &m.window, [&] { order << QStringLiteral("read"); });
    KeyWatch watch(order);
    m.grid().view()->installEventFilter(&watch);

    toggleGate(db);
    addLine(db, 3);
    const qint64 reads = sequence(db, "READS");
    m.parts.aTimerTimer();
    QTRY_COMPARE(sequence(db, "READS"), reads + 1); // the read waits at the gate
    QCoreApplication::postEvent(m.grid().view(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
    QTRY_COMPARE(order, QStringList{QStringLiteral("key")});
    QVERIFY(reader.busy());
    QCOMPARE(m.ids(), (QList<qint64>{2, 1})); // the lines read before, while the read runs
    QCOMPARE(m.footer(), QStringLiteral("2"));

    toggleGate(db);
    QTRY_COMPARE(order.size(), 2);
    QCOMPARE(order, (QStringList{QStringLiteral("key"), QStringLiteral("read")}));
    QCOMPARE(m.ids(), (QList<qint64>{3, 2, 1}));
    QCOMPARE(m.footer(), QStringLiteral("3"));
}

void MonitorBackgroundTest::tickDuringAReadIsSkipped() {
    TestDatabase db(QStringLiteral("monitor_gated_skip"));
    createGatedLog(db);
    addLine(db, 1);
    Monitor m(db.connectionName());
    fb::BackgroundRead& reader = m.window.DM->IBEuroLogReread;
    int finished = 0;
    connect(&reader, &fb::BackgroundRead::finished, &m.window, [&] { ++finished; });

    toggleGate(db);
    const qint64 reads = sequence(db, "READS");
    m.parts.aTimerTimer();
    QTRY_COMPARE(sequence(db, "READS"), reads + 1);
    addLine(db, 2);
    m.parts.aTimerTimer(); // while the read waits: skipped
    m.parts.aTimerTimer();
    QVERIFY(reader.busy());
    toggleGate(db);
    // Had the ticks been queued, another read would start as this one is taken in.
    QTRY_VERIFY(!reader.busy());
    QCOMPARE(finished, 1);
    QCOMPARE(sequence(db, "READS"), reads + 1);
    QCOMPARE(sequence(db, "PASSED"), reads + 1);

    // The next tick reads again.
    m.tick();
    QCOMPARE(finished, 2);
    QCOMPARE(sequence(db, "READS"), reads + 2);
    QCOMPARE(m.ids(), (QList<qint64>{2, 1}));
}

void MonitorBackgroundTest::closingDuringAReadDoesNotWaitForIt() {
    TestDatabase db(QStringLiteral("monitor_gated_close"));
    createGatedLog(db);
    addLine(db, 1);
    auto m = std::make_unique<Monitor>(db.connectionName());
    toggleGate(db);
    const qint64 reads = sequence(db, "READS"), passed = sequence(db, "PASSED");
    m->parts.aTimerTimer();
    QTRY_COMPARE(sequence(db, "READS"), reads + 1);
    // The window and the data module go as at the program's end: the read is not waited for
    // until it gets past the gate (the server went on with it for a cancel: its link is cut).
    m.reset();
    QCOMPARE(sequence(db, "PASSED"), passed);
    toggleGate(db);
}

QTEST_MAIN(MonitorBackgroundTest)
#include "test_monitor_background.moc"
