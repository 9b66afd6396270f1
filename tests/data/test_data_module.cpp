// The data module (connection, after-connect step, set-up, end) and its datasets against the real test
// server.

#include "DataTestDatabase.h"
#include "TestDb.h"
#include "data/DataModule.h"
#include "data/client/DbError.h"
#include "data/client/Statement.h"

#include <QFile>
#include <QTest>

using namespace fb;
using datatest::countRows;
using testdb::RecordingWindow;
using testdb::TestDatabase;

// Tests for the data module TDM against a live test server. Each test prepares a TestDatabase with
// SQL through exec, builds a TDM with console or monitor needs and settings for that database,
// then checks what the module told a RecordingWindow: the connected flag, the title, status panel
// 1, and connectedSetFalse, which the tests read as a count of connection attempts. A console
// module connects only when IBD.Open is called. A monitor module connects and sets up inside its
// constructor, which throws DbError on failure. The tests that need no special schema share the
// database from initTestCase; the others make their own.
class DataModuleTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void databaseName_data();
    void databaseName();
    void firmRow_data();
    void firmRow();
    void firmIdAsText_data();
    void firmIdAsText();
    void cyrillicDatabaseName();
    void consoleEmptiesLogOnConnect();
    void secondOpenRunsNoEvent();
    void failedStatementLeavesTransactionActive();
    void monitorCreationFailsWithoutLogTable();
    void monitorMakesTwoAttemptsWhenUnreachable();
    void consoleAttachFailureRaises();
    void dataModuleCommitsAtExit();
    void failedMonitorSetUpCommits();
    void failedRowLeavesDatasetConsistent_data();
    void failedRowLeavesDatasetConsistent();

private:
    // Created once in initTestCase and shared by secondOpenRunsNoEvent,
    // failedStatementLeavesTransactionActive and dataModuleCommitsAtExit, which rely on it having
    // a FIRMA table with one row and a table T.
    std::unique_ptr<TestDatabase> db_;
};

void DataModuleTest::initTestCase() {
    db_ = datatest::createDatabase(QStringLiteral("data_data_module"));
}

// The cases cover the default of Tarvel.FDB in the current folder on the local server, the first
// argument taken as the whole name with later arguments ignored, and an empty first argument.
void DataModuleTest::databaseName_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
#ifdef Q_OS_WIN
    // The current folder as Qt gives it there, with forward slashes; the server gets a
    // Windows path.
    QTest::newRow("no argument") << QStringList{} << "C:/Office"
                                 << "127.0.0.1:C:\\Office\\Tarvel.FDB";
    // The root folder already ends in a separator, so the file name follows it with a single one.
    QTest::newRow("root folder") << QStringList{} << "C:/"
                                 << "127.0.0.1:C:\\Tarvel.FDB";
#else
    QTest::newRow("no argument") << QStringList{} << "/srv/office"
                                 << "127.0.0.1:/srv/office/Tarvel.FDB";
    QTest::newRow("root folder") << QStringList{} << "/"
                                 << "127.0.0.1:/Tarvel.FDB";
#endif
    QTest::newRow("first argument, unchanged")
        << QStringList{"192.168.1.5/3051:D:\\Data\\Tarvel.FDB", "ignored"} << "/srv"
        << "192.168.1.5/3051:D:\\Data\\Tarvel.FDB";
    // An empty first argument still counts as given: the name stays empty instead of falling back
    // to the current folder.
    QTest::newRow("empty first argument") << QStringList{""} << "/srv"
                                          << "";
}

// The name is computed from the settings alone, so no server is involved.
void DataModuleTest::databaseName() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    ConnectionSettings settings;
    settings.arguments = arguments;
    settings.currentFolder = folder;
    QCOMPARE(settings.databaseName(), expected);
}

// The caption is the window's title, then ",  Рег.№ ", then the FIRMA ID. With no row the number
// is empty, yet the window still counts as connected. With several rows the caption shows 17.
void DataModuleTest::firmRow_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("caption");
    QTest::newRow("one row") << QStringList{"insert into FIRMA values (4711, 'A', 'B')"}
                             << QStringLiteral("Corvane,  Рег.№ 4711");
    QTest::newRow("no row") << QStringList{} << QStringLiteral("Corvane,  Рег.№ ");
    QTest::newRow("several rows") << QStringList{"insert into FIRMA values (17, 'A', 'B')",
                                                 "insert into FIRMA values (18, 'C', 'D')"}
                                  << QStringLiteral("Corvane,  Рег.№ 17");
}

void DataModuleTest::firmRow() {
    QFETCH(QStringList, rows);
    QFETCH(QString, caption);
    TestDatabase db(QStringLiteral("firm"));
    db.createNotarySchema();
    // Clears any FIRMA rows the schema set-up left, so each case's own rows are the only ones
    // read.
    db.exec(QStringLiteral("delete from FIRMA"));
    if (!rows.isEmpty())
        db.exec(rows);
    RecordingWindow window;
    TDM dm(testdb::kConsoleNeeds, window, testdb::settingsFor(db.connectionName()));
    QVERIFY(!dm.IBD.Connected()); // creating the console's module connects nothing
    // Open runs the after-connect step: it reads FIRMA, sets the title and panel 1 to the
    // connection name, and leaves IBT active.
    dm.IBD.Open();
    QVERIFY(window.connected);
    QCOMPARE(window.title, caption);
    QCOMPARE(window.panels[1], db.connectionName());
    QVERIFY(dm.IBT.Active());
}

void DataModuleTest::cyrillicDatabaseName() {
    // The name goes to the server in UTF-8, said so in the parameter buffer: the file the
    // server made has exactly this name, and the data module reaches it by the same name.
    TestDatabase db(QStringLiteral("Нотариус Търново"));
    // The message prints the path, so a failure shows which name the file was looked for under.
    QVERIFY2(QFile::exists(db.path()), qPrintable(db.path()));
    db.createNotarySchema();
    RecordingWindow window;
    TDM dm(testdb::kConsoleNeeds, window, testdb::settingsFor(db.connectionName()));
    dm.IBD.Open();
    QVERIFY(window.connected);
    QCOMPARE(window.panels[1], db.connectionName());
}

void DataModuleTest::firmIdAsText_data() {
    // A text column counts when its text is a number.
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("connected");
    QTest::newRow("not a number") << "abc" << false;
    // The leading space still parses as a number, and the title keeps the text as stored, so it
    // ends in "Рег.№  4711" with two spaces.
    QTest::newRow("a number") << " 4711" << true;
}

void DataModuleTest::firmIdAsText() {
    QFETCH(QString, id);
    QFETCH(bool, connected);
    TestDatabase db(QStringLiteral("firm_text"));
    db.exec(
        QStringList{QStringLiteral("create table FIRMA (ID varchar(10), NAME varchar(10), GRAD varchar(10))"),
                    QStringLiteral("insert into FIRMA values ('%1', 'x', 'y')").arg(id)});
    RecordingWindow window;
    TDM dm(testdb::kConsoleNeeds, window, testdb::settingsFor(db.connectionName()));
    dm.IBD.Open();
    // The attachment itself succeeds; only the after-connect step rejects the row, so the window
    // stays unconnected, the title unchanged and panel 1 empty.
    QVERIFY(dm.IBD.Connected());
    QCOMPARE(window.connected, connected);
    QCOMPARE(window.title, connected ? QStringLiteral("Corvane,  Рег.№ ") + id : QStringLiteral("Corvane"));
    QCOMPARE(window.panels[1], connected ? db.connectionName() : QString());
}

// A console's Open deletes every EURO_LOG row.
void DataModuleTest::consoleEmptiesLogOnConnect() {
    TestDatabase db(QStringLiteral("empties_log"));
    db.createNotarySchema();
    db.exec(QStringList{QStringLiteral("insert into EURO_LOG (LOG_MSG) values ('стар ред 1')"),
                        QStringLiteral("insert into EURO_LOG (LOG_MSG) values ('стар ред 2')")});
    {
        RecordingWindow window;
        TDM dm(testdb::kConsoleNeeds, window, testdb::settingsFor(db.connectionName()));
        dm.IBD.Open();
        // Committed at once: another connection sees the empty log while the console runs.
        QCOMPARE(db.queryInt(QStringLiteral("select count(*) from EURO_LOG")), 0);
    }
    // The log is emptied even when the firm read fails.
    db.exec(QStringList{QStringLiteral("insert into EURO_LOG (LOG_MSG) values ('ред')"),
                        QStringLiteral("drop table FIRMA")});
    // FIRMA is dropped, so this second module's firm read fails.
    RecordingWindow window;
    TDM dm(testdb::kConsoleNeeds, window, testdb::settingsFor(db.connectionName()));
    // Open does not throw although the firm read failed; the failure shows only in the window.
    dm.IBD.Open();
    QVERIFY(!window.connected);
    QCOMPARE(db.queryInt(QStringLiteral("select count(*) from EURO_LOG")), 0);
}

// A second Open on a connected module must fire no connect event: both the title and the attempt
// count stay as they were after the first Open.
void DataModuleTest::secondOpenRunsNoEvent() {
    RecordingWindow window;
    TDM dm(testdb::kConsoleNeeds, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    const QString caption = window.title;
    const int attempts = window.connectedSetFalse;
    dm.IBD.Open();
    QCOMPARE(window.title, caption);
    QCOMPARE(window.connectedSetFalse, attempts);
}

void DataModuleTest::failedStatementLeavesTransactionActive() {
    RecordingWindow window;
    TDM dm(testdb::kConsoleNeeds, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    // The failed statement raises DbError but does not end IBT, so the module can go on reading
    // through the same transaction.
    QVERIFY_THROWS_EXCEPTION(DbError, dm.RunStatement(QStringLiteral("select R from FAIL_BG"), {}, {}));
    QVERIFY(dm.IBT.Active());
    QCOMPARE(countRows(dm, QStringLiteral("FIRMA")), 1);
}

// Without EURO_LOG the monitor's constructor throws after connecting, so the unique_ptr is never
// assigned.
void DataModuleTest::monitorCreationFailsWithoutLogTable() {
    TestDatabase db(QStringLiteral("no_log"));
    db.exec(QStringList{QStringLiteral("create table FIRMA (ID integer, NAME varchar(10), GRAD varchar(10))"),
                        QStringLiteral("insert into FIRMA values (321, 'x', 'y')")});
    RecordingWindow window;
    // The after-connect step appends to the window's existing title, so a preset title shows up as
    // the caption's prefix.
    window.title = QStringLiteral("Vantrel");
    std::unique_ptr<TDM> dm;
    QVERIFY_THROWS_EXCEPTION(DbError, dm = std::make_unique<TDM>(testdb::kMonitorNeeds, window,
                                                                 testdb::settingsFor(db.connectionName())));
    QVERIFY(!dm);
    // The after-connect step had run before the log failed to open.
    QVERIFY(window.connected);
    QCOMPARE(window.title, QStringLiteral("Vantrel,  Рег.№ 321"));
    QCOMPARE(window.panels[1], db.connectionName());
}

// On an unreachable server the monitor tries twice, then throws, and leaves the window's title
// untouched.
void DataModuleTest::monitorMakesTwoAttemptsWhenUnreachable() {
    RecordingWindow window;
    window.title = QStringLiteral("Vantrel");
    QVERIFY_THROWS_EXCEPTION(
        DbError, TDM(testdb::kMonitorNeeds, window, testdb::settingsFor(testdb::unreachableName())));
    QCOMPARE(window.connectedSetFalse, 2);
    QVERIFY(!window.connected);
    QCOMPARE(window.title, QStringLiteral("Vantrel"));
}

// A console constructs without touching the server; the missing file shows up only at Open, after
// a single attempt.
void DataModuleTest::consoleAttachFailureRaises() {
    RecordingWindow window;
    TDM dm(testdb::kConsoleNeeds, window,
           testdb::settingsFor(testdb::connectionName("/nonexistent/Tarvel.FDB")));
    QVERIFY_THROWS_EXCEPTION(DbError, dm.IBD.Open());
    QVERIFY(!dm.IBD.Connected());
    QCOMPARE(window.connectedSetFalse, 1);
    QVERIFY(!window.connected);
}

void DataModuleTest::dataModuleCommitsAtExit() {
    // Empties T so that the final count reflects this test's insert alone.
    db_->exec(QStringLiteral("delete from T"));
    {
        RecordingWindow window;
        TDM dm(testdb::kConsoleNeeds, window, testdb::settingsFor(db_->connectionName()));
        dm.IBD.Open();
        dm.IBSQL.setSQL(QStringLiteral("insert into T (ID) values (7)"));
        dm.IBSQL.ExecQuery(); // no commit-retaining
        // The test's own connection does not yet see the uncommitted row.
        QCOMPARE(db_->queryInt(QStringLiteral("select count(*) from T")), 0);
    }
    // Destroying the module at the end of the block committed IBT.
    QCOMPARE(db_->queryInt(QStringLiteral("select count(*) from T where ID = 7")), 1);
}

void DataModuleTest::failedMonitorSetUpCommits() {
    // The firm read goes through a procedure that writes a mark in IBT; the log is missing, so
    // the set-up fails after it, and the module's end commits the mark.
    TestDatabase db(QStringLiteral("monitor_commits"));
    // FIRMA is a view over a procedure, so reading it writes a row into MARKS inside the module's
    // transaction.
    db.exec(QStringList{
        QStringLiteral("create table MARKS (N integer)"),
        QStringLiteral("create procedure FIRMA_ROWS returns (ID integer, NAME varchar(10), GRAD varchar(10)) "
                       "as begin insert into MARKS values (1); ID = 12; suspend; end"),
        QStringLiteral("create view FIRMA as select ID, NAME, GRAD from FIRMA_ROWS"),
    });
    RecordingWindow window;
    QVERIFY_THROWS_EXCEPTION(DbError,
                             TDM(testdb::kMonitorNeeds, window, testdb::settingsFor(db.connectionName())));
    QVERIFY(window.connected);
    // The mark survived the throwing constructor, so the module's end committed it rather than
    // rolling it back.
    QCOMPARE(db.queryInt(QStringLiteral("select count(*) from MARKS")), 1);
}

// Both operations fetch past the rows the client already holds, so both hit the failing row.
void DataModuleTest::failedRowLeavesDatasetConsistent_data() {
    QTest::addColumn<QString>("operation");
    QTest::newRow("FetchAll") << "FetchAll";
    QTest::newRow("Locate") << "Locate";
}

void DataModuleTest::failedRowLeavesDatasetConsistent() {
    QFETCH(QString, operation);
    TestDatabase db(QStringLiteral("failed_row"));
    // Rows 3 and 4 have a null text, so fetching them needs no blob read.
    db.exec(
        QStringList{QStringLiteral("create table LOG (ID integer not null primary key, MSG blob sub_type 1)"),
                    QStringLiteral("insert into LOG values (1, 'първи')"),
                    QStringLiteral("insert into LOG values (2, 'втори')"),
                    QStringLiteral("insert into LOG values (3, null)"),
                    QStringLiteral("insert into LOG values (4, null)")});
    RecordingWindow window;
    TDM dm(testdb::kConsoleNeeds, window, testdb::settingsFor(db.connectionName()));
    dm.IBD.Open();
    // The server's id for the module's own attachment, used below to cut exactly that connection
    // from the test's connection.
    qint64 connection = 0;
    dm.RunStatement(QStringLiteral("select current_connection from rdb$database"), {}, [&](TIBSQL& q) {
        connection = q.FieldByName(QStringLiteral("CURRENT_CONNECTION")).asInt64();
    });
    TIBDataSet set(dm.IBD, dm.IBT);
    set.setInlineTextBlobs(true);
    set.setSelectSQL(QStringLiteral("select ID, MSG from LOG order by ID"));
    int announced = 0; // rows the dataset has said it holds
    // The signal gives the last fetched index, so last + 1 is the row count the dataset has
    // announced; for example, last 2 gives 3.
    connect(&set, &TIBDataSet::rowsFetched, this, [&](int, int last) { announced = last + 1; });
    set.Open(); // the client library has all four rows now, their texts stay on the server
    announced = set.RecordCount();
    // The connection is cut: row 2's id is read, then reading its text fails. Rows 3 and 4
    // have no text to read and are still delivered.
    db.exec(QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = %1").arg(connection));
    const QString id = QStringLiteral("ID");
    if (operation == QLatin1String("FetchAll")) {
        // The fetch fails at row 2: the count stays at 1 and the cursor stays on row 1. A second
        // FetchAll then delivers rows 3 and 4.
        QVERIFY_THROWS_EXCEPTION(DbError, set.FetchAll());
        QCOMPARE(set.RecordCount(), 1);
        QCOMPARE(set.FieldByName(id).asInteger(), 1); // the current row as it was
        set.FetchAll();
        QVERIFY(set.Locate(id, QStringLiteral("3")));
    } else {
        // Locate fetches as it searches, so it fails at row 2 in the same way; the retry then
        // finds row 3.
        QVERIFY_THROWS_EXCEPTION(DbError, set.Locate(id, QStringLiteral("3")));
        QCOMPARE(set.RecordCount(), 1);
        QCOMPARE(set.FieldByName(id).asInteger(), 1); // the current row as it was
        QVERIFY(set.Locate(id, QStringLiteral("3")));
    }
    // Row 1 as read, then row 3 in the place after it; nothing of row 2.
    QCOMPARE(set.RecNo(), 1);
    QCOMPARE(set.FieldByName(id).asInteger(), 3);
    QVERIFY(set.FieldByName(QStringLiteral("MSG")).isNull());
    // Row 0 still holds row 1's ID and text exactly as first read.
    QCOMPARE(set.value(0, 0).asInteger(), 1);
    QCOMPARE(set.value(0, 1).asString(), QStringLiteral("първи"));
    QVERIFY(set.Locate(id, QStringLiteral("4")));
    QCOMPARE(set.RecNo(), 2);
    // Three records and an announced count of 3 show that row 2 was never counted, neither in the
    // dataset nor in the signal.
    QCOMPARE(set.RecordCount(), 3);
    QCOMPARE(announced, 3);
}

QTEST_GUILESS_MAIN(DataModuleTest)
#include "test_data_module.moc"
