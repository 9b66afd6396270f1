// Log lines that the connection's character set (WIN1251) cannot carry: the monitor shows
// them with their characters exact, at start-up and during a run.

#include "MonitorHarness.h"
#include "TestDb.h"
#include "app/Startup.h"
#include "data/components/WholeTableRead.h"

#include <QTest>

using monitortest::Monitor;
using testdb::TestDatabase;

class MonitorCharsetTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { app::applyProcessSettings(QStringLiteral("Vantrel")); }
    void linesOfAnotherCharacterSet_data();
    void linesOfAnotherCharacterSet();
};

void MonitorCharsetTest::linesOfAnotherCharacterSet_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<QString>("shown");

    const QString office = QStringLiteral("Müller café 東京 ✓");
    const QString emoji = QStringLiteral("Грешка 😀 日本");
    // The programs' WIN1251 column refuses such text at the writer, so it reaches the log only
    // through a column of another character set.
    for (const bool atStart : {true, false}) {
        const char* when = atStart ? "at start" : "mid-run";
        QTest::addRow("UTF8 varchar, %s", when)
            << QStringLiteral("varchar(4000) character set UTF8") << office << atStart << office;
        QTest::addRow("UTF8 text blob, %s", when)
            << QStringLiteral("blob sub_type text character set UTF8") << emoji << atStart << emoji;
    }
    QTest::newRow("UTF8 char") << QStringLiteral("char(40) character set UTF8") << office << false << office;
    QTest::newRow("WIN1252 varchar") << QStringLiteral("varchar(100) character set WIN1252")
                                     << QStringLiteral("Müller café") << false
                                     << QStringLiteral("Müller café");
    // NONE (older databases) hands the writer's UTF-8 bytes over as they are: nothing fails,
    // they are read as WIN1251, and bytes that draw as nothing show as the replacement mark.
    QString asWin1251 = QStringDecoder("windows-1251").decode(emoji.toUtf8());
    asWin1251.replace(QChar(0x98), QChar::ReplacementCharacter);
    QTest::newRow("NONE varchar") << QStringLiteral("varchar(4000) character set NONE") << emoji << false
                                  << asWin1251;
}

void MonitorCharsetTest::linesOfAnotherCharacterSet() {
    QFETCH(QString, column);
    QFETCH(QString, line);
    QFETCH(bool, atStart);
    QFETCH(QString, shown);
    TestDatabase db(QStringLiteral("monitor_charset_%1")
                        .arg(QTest::currentDataTag())
                        .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_")));
    db.exec({QStringLiteral("create table FIRMA (ID integer, NAME varchar(100), GRAD varchar(50))"),
             QStringLiteral("insert into FIRMA values (4711, 'Нотариус', 'Пловдив')"),
             QStringLiteral("create table EURO_LOG (LOG_ID integer not null primary key, LOG_MSG %1, "
                            "LOG_TS timestamp)")
                 .arg(column),
             QStringLiteral("insert into EURO_LOG values (1, 'first line', current_timestamp)")});
    auto writeLine = [&] {
        monitortest::execOn(
            db.connectionName(),
            {QStringLiteral("insert into EURO_LOG values (2, '%1', current_timestamp)").arg(line)},
            QStringLiteral("UTF8"));
    };
    if (atStart)
        writeLine();
    Monitor m(db.connectionName());
    QVERIFY(m.window.DM);
    QVERIFY(m.window.bConnected2DB);
    QCOMPARE(m.window.statusText(2), QString());
    if (!atStart) {
        QCOMPARE(m.ids(), QList<qint64>{1});
        writeLine();
        m.tick();
    }
    for (int tick = 0; tick < 2; ++tick) {
        QCOMPARE(m.ids(), (QList<qint64>{2, 1}));
        QCOMPARE(m.text(0, QStringLiteral("LOG_MSG")), shown);
        QCOMPARE(m.text(1, QStringLiteral("LOG_MSG")), QStringLiteral("first line"));
        QVERIFY(!m.text(0, QStringLiteral("LOG_TS")).isEmpty());
        m.tick();
    }
    m.grid().view()->viewport()->repaint(); // drawing it must not fail either

    // Without such a line the tick reads through its own statement again.
    db.exec(QStringLiteral("delete from EURO_LOG where LOG_ID = 2"));
    m.tick();
    QCOMPARE(m.ids(), QList<qint64>{1});
    QCOMPARE(m.window.DM->IBEuroLog.SelectSQL(), fb::TDM::kLogSelectOrdered);
    QVERIFY(m.boxes.boxes.isEmpty());

    // Closing the window ends the data module before the grid: the grid lets go of the rows
    // and the data source, still draws, and a tick due meanwhile does nothing.
    m.window.DM.reset();
    QCOMPARE(m.rows(), 0);
    m.grid().view()->viewport()->repaint();
    m.tick();
    QCOMPARE(m.rows(), 0);
}

QTEST_MAIN(MonitorCharsetTest)
#include "test_monitor_charset.moc"
