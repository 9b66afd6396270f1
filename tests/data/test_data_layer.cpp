// The client-library layer and the data module against the real test server.

#include "DataModule.h"
#include "DbError.h"
#include "ParameterBuffers.h"
#include "Statement.h"
#include "TestDb.h"

#include <QRandomGenerator>
#include <QtTest>

#include <ibase.h>

#include <ctime>

using namespace fb;
using testdb::RecordingWindow;
using testdb::TestDatabase;

namespace {

// A second program's connection with its own read-committed, no-wait transaction.
struct OtherConnection {
    // Attaches through its own `db.attach()`, apart from the TDM's connection, so the server
    // treats its rows and locks as another program's. The attachment lives as long as this object,
    // and every transaction from `begin()` refers to it.
    explicit OtherConnection(const TestDatabase& db) : attachment(db.attach()) {}
    // Each call starts a new read-committed, no-wait transaction that the caller owns. Nothing
    // commits it on its own: in `onlyAnExplicitCommitCommits` a transaction that ends without
    // `commit()` leaves no row behind.
    std::unique_ptr<Transaction> begin() {
        return std::make_unique<Transaction>(*attachment, testdb::readCommittedTpb());
    }
    // Prepares and executes one statement inside the given transaction and commits nothing. Its
    // changes reach other connections only after the caller commits that transaction.
    void run(Transaction& tr, const QString& sql) {
        Statement st(tr, sql);
        st.execute(tr);
    }
    // Transactions made by `begin()` hold a reference to this attachment. Each test declares the
    // `OtherConnection` before its transactions, so they are destroyed first and the attachment is
    // still there for them.
    std::unique_ptr<Attachment> attachment;
};

// Counts rows through the data module's own `RunStatement`, so the number is what the TDM's
// current transaction can see. The `-1` stays only if the row callback never runs. The server
// names the `count(*)` column `COUNT`.
qint64 countRows(TDM& dm, const QString& table) {
    qint64 count = -1;
    dm.RunStatement(QStringLiteral("select count(*) from ") + table, {},
                    [&](TIBSQL& q) { count = q.FieldByName(QStringLiteral("COUNT")).asInt64(); });
    return count;
}

} // namespace

// Every test builds its own TDM with a `RecordingWindow` over the shared database from
// `initTestCase`. Tests that need a different schema create their own `TestDatabase` and leave the
// shared one alone.
class DataLayerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void namedParameters_data();
    void namedParameters();
    void parameterBoundByName();
    void unknownParameterIsAnError();

    void transactionParameterBuffer();
    void databaseParameterBuffer();
    void environmentLoginReplacesBuiltIn();
    void readCommittedSeesOtherCommits();
    void conflictFailsAtOnce();
    void commitRetainingKeepsTransactionAndDatasets();
    void rollbackRetainingUndoesOnlySinceLastCommit();
    void prepareNeedsActiveTransaction();
    void onlyAnExplicitCommitCommits();
    void dataModuleCommitsAtExit();
    void failedMonitorSetUpCommits();

    void errorTextForm();
    void procedureExceptionKeepsCyrillic();
    void cyrillicRoundTrip();
    void unmappableParameterIsAnError();
    void unmappableColumnBytesBecomeReplacement();
    void blobLargerThanBufferByteForByte();
    void emptyResultReadsAsNullValues();
    void failedRowLeavesDatasetConsistent_data();
    void failedRowLeavesDatasetConsistent();
    void columnKinds();
    void dateAndTimeReadAsStored_data();
    void dateAndTimeReadAsStored();

    void databaseName_data();
    void databaseName();
    void firmRow_data();
    void firmRow();
    void firmIdThatIsNotANumber();
    void consoleEmptiesLogOnConnect();
    void secondOpenRunsNoEvent();
    void failedStatementLeavesTransactionActive();
    void monitorCreationFailsWithoutLogTable();
    void monitorMakesTwoAttemptsWhenUnreachable();
    void consoleAttachFailureRaises();

private:
    std::unique_ptr<TestDatabase> db_;
};

void DataLayerTest::initTestCase() {
    // A zone with daylight saving time, so that a shift of a stored time would show.
    qputenv("TZ", "Europe/Sofia");
    // `tzset` makes the C library read the `TZ` value just put into the environment. Without it,
    // later local-time conversions in this process would keep the zone it started with.
    tzset();
    db_ = std::make_unique<TestDatabase>(QStringLiteral("data_layer"));
    db_->createNotarySchema();
    // Besides the notary schema: `T` for ordinary rows, `BLOBS` for binary content, and `FAIL_BG`,
    // which raises `E_BG` with a Cyrillic text every time it is selected from.
    db_->exec(QStringList{
        QStringLiteral(
            "create table T (ID integer not null primary key, NAME varchar(100), AMOUNT numeric(15,2))"),
        QStringLiteral("create table BLOBS (ID integer not null primary key, DATA blob sub_type 0)"),
        QStringLiteral("create exception E_BG 'Грешка'"),
        QStringLiteral("create procedure FAIL_BG returns (R integer) as begin "
                       "exception E_BG 'Сумата не е в евро.'; suspend; end"),
    });
}

// Each row gives SQL with `:NAME` markers, the text with each marker outside literals, quoted
// identifiers and comments replaced by `?`, and the names found in order of appearance.
void DataLayerTest::namedParameters_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("rewritten");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("two params") << "select RESULT from EURO_READINESS(:UPDATE_ALL_DATA,:DISABLE_ALL_TRIGGERS)"
                                << "select RESULT from EURO_READINESS(?,?)"
                                << QStringList{"UPDATE_ALL_DATA", "DISABLE_ALL_TRIGGERS"};
    // The `:X` inside quotes stays as it is. The marker `:a` comes back as `A`, so names are
    // reported upper-cased.
    QTest::newRow("literal") << "select ':X' from T where A = :a"
                             << "select ':X' from T where A = ?" << QStringList{"A"};
    QTest::newRow("doubled quote") << "select 'it''s :X' from T where A=:B"
                                   << "select 'it''s :X' from T where A=?" << QStringList{"B"};
    QTest::newRow("quoted name") << "select \"A:B\" from T where X=:Y"
                                 << "select \"A:B\" from T where X=?" << QStringList{"Y"};
    QTest::newRow("comments") << "select 1 -- :C\nfrom T /* :D */ where E=:E"
                              << "select 1 -- :C\nfrom T /* :D */ where E=?" << QStringList{"E"};
    // A name used twice yields two `?` placeholders and appears twice in the list, one entry per
    // position.
    QTest::newRow("repeated") << "update T set A=:OLD_ID where B=:OLD_ID"
                              << "update T set A=? where B=?" << QStringList{"OLD_ID", "OLD_ID"};
    QTest::newRow("none") << "delete from EURO_LOG"
                          << "delete from EURO_LOG" << QStringList{};
}

void DataLayerTest::namedParameters() {
    QFETCH(QString, sql);
    QFETCH(QString, rewritten);
    QFETCH(QStringList, names);
    QStringList found;
    // `rewriteNamedParameters` returns the rewritten SQL and fills `found` as an out-parameter.
    // Both results are compared.
    QCOMPARE(rewriteNamedParameters(sql, found), rewritten);
    QCOMPARE(found, names);
}

void DataLayerTest::parameterBoundByName() {
    RecordingWindow window;
    TDM dm(ProgramKind::Console, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    QString text;
    // The same name twice, set once; an integer and a text parameter.
    dm.RunStatement(
        QStringLiteral("select cast(cast(:N as integer) + cast(:N as integer) as varchar(10)) || '/' || "
                       "cast(:S as varchar(10)) "
                       "from rdb$database"),
        [](TIBSQL& q) {
            // Set before `N` to show that the order of the calls does not matter.
            q.ParamByName(QStringLiteral("S")).setAsString(QStringLiteral("EUR"));
            // The lower-case `"n"` binds both `:N` markers because names are upper-cased. Setting
            // it once gives 21 + 21 = 42, so the text read back is `42/EUR`.
            q.ParamByName(QStringLiteral("n")).setAsInteger(21);
        },
        [&](TIBSQL& q) { text = q.FieldByName(QStringLiteral("CONCATENATION")).asString(); });
    QCOMPARE(text, QStringLiteral("42/EUR"));
}

void DataLayerTest::unknownParameterIsAnError() {
    RecordingWindow window;
    TDM dm(ProgramKind::Console, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    // The statement has only `:A`. Asking for `B` throws `DbError` from `ParamByName` before
    // anything is executed.
    QVERIFY_THROWS_EXCEPTION(DbError,
                             dm.RunStatement(QStringLiteral("select 1 from rdb$database where 1=:A"),
                                             [](TIBSQL& q) { q.ParamByName(QStringLiteral("B")); }, {}));
}

void DataLayerTest::transactionParameterBuffer() {
    TIBDatabase database;
    TIBTransaction transaction(database);
    transaction.Params = {QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                          QStringLiteral("nowait")};
    // The buffer is the version byte followed by one tag byte for each entry of `Params`, in the
    // order they are listed. Three entries give four bytes.
    const char bytes[] = {char(isc_tpb_version3), char(isc_tpb_read_committed), char(isc_tpb_rec_version),
                          char(isc_tpb_nowait)};
    const QByteArray expected(bytes, sizeof bytes);
    QCOMPARE(transaction.transactionParameterBuffer(), expected);
}

void DataLayerTest::databaseParameterBuffer() {
    TIBDatabase database;
    database.Params = {QStringLiteral("user_name=sysdba"), QStringLiteral("password=plumdrake"),
                       QStringLiteral("lc_ctype=WIN1251")};
    QByteArray expected;
    expected.append(char(isc_dpb_version1));
    // Each entry is its tag, one length byte, then the value's bytes. The user name has 6
    // characters, so its length byte is 6. The version byte comes once, first.
    expected.append(char(isc_dpb_user_name)).append(char(6)).append("sysdba");
    expected.append(char(isc_dpb_password)).append(char(9)).append("plumdrake");
    expected.append(char(isc_dpb_lc_ctype)).append(char(7)).append("WIN1251");
    QCOMPARE(database.databaseParameterBuffer(), expected);
}

void DataLayerTest::environmentLoginReplacesBuiltIn() {
    qputenv("ISC_USER", "OFFICE");
    qputenv("ISC_PASSWORD", "secret");
    // `fromProcess` takes the login from `ISC_USER` and `ISC_PASSWORD` when they are set.
    const ConnectionSettings fromEnv = ConnectionSettings::fromProcess();
    // Both variables are removed before the second read, so `builtIn` shows the values used when
    // the environment gives none.
    qunsetenv("ISC_USER");
    qunsetenv("ISC_PASSWORD");
    const ConnectionSettings builtIn = ConnectionSettings::fromProcess();
    QCOMPARE(fromEnv.userName, QStringLiteral("OFFICE"));
    QCOMPARE(fromEnv.password, QStringLiteral("secret"));
    QCOMPARE(builtIn.userName, QStringLiteral("sysdba"));
    QCOMPARE(builtIn.password, QStringLiteral("plumdrake"));

    // A wrong password from the environment really reaches the server.
    RecordingWindow window;
    ConnectionSettings settings = testdb::settingsFor(db_->connectionName());
    // Only the password is changed. The rejection must come back from the server as a `DbError`
    // raised by `Open`, not from the settings code.
    settings.password = QStringLiteral("wrong");
    TDM dm(ProgramKind::Console, window, settings);
    try {
        dm.IBD.Open();
        QFAIL("attached with a wrong password");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("user name and password are not defined")),
                 qPrintable(e.message()));
    }
}

void DataLayerTest::readCommittedSeesOtherCommits() {
    db_->exec(QStringLiteral("delete from T"));
    RecordingWindow window;
    TDM dm(ProgramKind::Console, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    OtherConnection other(*db_);
    auto committed = other.begin();
    other.run(*committed, QStringLiteral("insert into T (ID, NAME) values (1, 'committed')"));
    committed->commit();
    auto pending = other.begin();
    other.run(*pending, QStringLiteral("insert into T (ID, NAME) values (2, 'pending')"));

    // Same transaction (IBT stays active), next statement sees the commit, never the pending row.
    QVERIFY(dm.IBT.Active());
    // Row 1 was committed before this statement and counts. Row 2 is still pending in the other
    // transaction and does not, so the count is 1.
    QCOMPARE(countRows(dm, QStringLiteral("T")), 1);
    auto more = other.begin();
    other.run(*more, QStringLiteral("insert into T (ID, NAME) values (3, 'later')"));
    more->commit();
    // Row 3 was committed after the first count. Without restarting `IBT`, the next statement now
    // sees 2 rows: 1 and 3.
    QCOMPARE(countRows(dm, QStringLiteral("T")), 2);
    // Rolling back drops row 2 for good and releases the other connection's transaction.
    pending->rollback();
}

void DataLayerTest::conflictFailsAtOnce() {
    db_->exec(QStringList{QStringLiteral("delete from T"),
                          QStringLiteral("insert into T (ID, NAME) values (1, 'a')")});
    RecordingWindow window;
    TDM dm(ProgramKind::Console, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    OtherConnection other(*db_);
    auto holder = other.begin();
    other.run(*holder, QStringLiteral("update T set NAME = 'held' where ID = 1"));
    // With a waiting transaction this would block until the holder ends; no wait fails now.
    try {
        dm.RunStatement(QStringLiteral("update T set NAME = 'mine' where ID = 1"), {}, {});
        QFAIL("the conflicting update went through");
    } catch (const DbError& e) {
        // Either conflict code, or a message that mentions a conflict, is accepted. What matters
        // is that the error comes at once rather than after a wait.
        QVERIFY2(e.gdsCode() == isc_lock_conflict || e.gdsCode() == isc_update_conflict ||
                     e.message().contains(QStringLiteral("conflict")),
                 qPrintable(e.message()));
    }
    // Reading the row being changed is not blocked either: the last committed version.
    QString name;
    dm.RunStatement(QStringLiteral("select NAME from T where ID = 1"), {},
                    [&](TIBSQL& q) { name = q.FieldByName(QStringLiteral("NAME")).asString(); });
    // The holder's change is not committed, so the read returns the committed value `a`.
    QCOMPARE(name, QStringLiteral("a"));
    holder->rollback();
}

void DataLayerTest::commitRetainingKeepsTransactionAndDatasets() {
    db_->exec(QStringList{QStringLiteral("delete from T"), QStringLiteral("insert into T (ID) values (1)"),
                          QStringLiteral("insert into T (ID) values (2)"),
                          QStringLiteral("insert into T (ID) values (3)")});
    RecordingWindow window;
    TDM dm(ProgramKind::Console, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    TIBDataSet set(dm.IBD, dm.IBT);
    set.setSelectSQL(QStringLiteral("select ID from T order by ID"));
    set.Open();
    QCOMPARE(set.FieldByName(QStringLiteral("ID")).asInteger(), 1);
    dm.RunStatement(QStringLiteral("insert into T (ID) values (4)"), {}, {});
    QVERIFY(dm.IBT.Active());
    QVERIFY(set.Active());
    // The cursor survived the commit: the remaining rows are still fetched.
    QVERIFY(set.Next());
    QCOMPARE(set.FieldByName(QStringLiteral("ID")).asInteger(), 2);
    set.FetchAll();
    // `>= 3` accepts rows 1–3 whether or not the retained cursor also delivers row 4.
    QVERIFY(set.RecordCount() >= 3);
    QCOMPARE(db_->queryInt(QStringLiteral("select count(*) from T where ID = 4")), 1);
}

void DataLayerTest::rollbackRetainingUndoesOnlySinceLastCommit() {
    db_->exec(QStringLiteral("delete from T"));
    RecordingWindow window;
    TDM dm(ProgramKind::Console, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    dm.IBSQL.setSQL(QStringLiteral("insert into T (ID) values (1)"));
    dm.IBSQL.ExecQuery();
    // Row 1 is committed here, while the transaction stays open.
    dm.IBT.CommitRetaining();
    dm.IBSQL.setSQL(QStringLiteral("insert into T (ID) values (2)"));
    dm.IBSQL.ExecQuery();
    // Only row 2, written after the retaining commit, is undone. Afterwards both this transaction
    // and another connection count exactly 1.
    dm.IBT.RollbackRetaining();
    QVERIFY(dm.IBT.Active());
    QCOMPARE(countRows(dm, QStringLiteral("T")), 1);
    QCOMPARE(db_->queryInt(QStringLiteral("select count(*) from T")), 1);
}

void DataLayerTest::prepareNeedsActiveTransaction() {
    RecordingWindow window;
    TDM dm(ProgramKind::Console, window, testdb::settingsFor(db_->connectionName()));
    dm.IBSQL.setSQL(QStringLiteral("select 1 from rdb$database"));
    // No connection yet, so preparing fails with `DbError`.
    QVERIFY_THROWS_EXCEPTION(DbError, dm.IBSQL.Prepare()); // not connected
    dm.IBD.Open();
    // `Commit` without retaining ends `IBT`, which opening the database had started.
    dm.IBT.Commit();
    QVERIFY(!dm.IBT.Active());
    QVERIFY_THROWS_EXCEPTION(DbError, dm.IBSQL.Prepare()); // connected, no transaction
    dm.IBT.StartTransaction();
    dm.IBSQL.Prepare();
    // Starting a transaction that is already active is an error, not something silently ignored.
    QVERIFY_THROWS_EXCEPTION(DbError, dm.IBT.StartTransaction()); // already active
}

// Four ways of writing a row: leaving by an exception, leaving by the end of a scope, destroying
// the raw components, and an explicit commit. Only the last row may remain.
void DataLayerTest::onlyAnExplicitCommitCommits() {
    db_->exec(QStringLiteral("delete from T"));
    OtherConnection other(*db_);
    try {
        Transaction tr(*other.attachment, testdb::readCommittedTpb());
        other.run(tr, QStringLiteral("insert into T (ID) values (1)"));
        // Unwinding destroys `tr` without a commit, so row 1 must not survive.
        throw std::runtime_error("leaves the scope");
    } catch (const std::runtime_error&) {
    }
    {
        Transaction tr(*other.attachment, testdb::readCommittedTpb());
        other.run(tr, QStringLiteral("insert into T (ID) values (2)"));
    }
    {
        // The component classes used directly, without a TDM: destroying them without a commit
        // must not keep row 3 either.
        TIBDatabase database;
        database.Params = {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=plumdrake"),
                           QStringLiteral("lc_ctype=WIN1251")};
        database.DatabaseName = db_->connectionName();
        database.Open();
        TIBTransaction transaction(database);
        transaction.Params = readCommittedParams();
        transaction.StartTransaction();
        TIBSQL sql(database, transaction);
        sql.setSQL(QStringLiteral("insert into T (ID) values (3)"));
        sql.ExecQuery();
    }
    {
        Transaction tr(*other.attachment, testdb::readCommittedTpb());
        other.run(tr, QStringLiteral("insert into T (ID) values (4)"));
        tr.commit();
    }
    // `list(ID)` over the whole table must be just `4`, which also shows that rows 1–3 were not
    // left pending.
    QCOMPARE(db_->queryString(QStringLiteral("select cast(list(ID) as varchar(20)) from T")),
             QStringLiteral("4"));
}

void DataLayerTest::dataModuleCommitsAtExit() {
    db_->exec(QStringLiteral("delete from T"));
    {
        RecordingWindow window;
        TDM dm(ProgramKind::Console, window, testdb::settingsFor(db_->connectionName()));
        dm.IBD.Open();
        dm.IBSQL.setSQL(QStringLiteral("insert into T (ID) values (7)"));
        // `ExecQuery` does not commit, as the other connection's count of 0 on the next line
        // shows.
        dm.IBSQL.ExecQuery(); // no commit-retaining
        QCOMPARE(db_->queryInt(QStringLiteral("select count(*) from T")), 0);
    }
    // Destroying the TDM commits what `IBT` still holds. The raw components in
    // `onlyAnExplicitCommitCommits` do not do this.
    QCOMPARE(db_->queryInt(QStringLiteral("select count(*) from T where ID = 7")), 1);
}

void DataLayerTest::failedMonitorSetUpCommits() {
    // The firm read goes through a procedure that writes a mark in IBT; the log is missing, so
    // the set-up fails after it, and the module's end commits the mark.
    TestDatabase db(QStringLiteral("monitor_commits"));
    // No notary schema here, so the log table the monitor needs is missing. `FIRMA` is a view over
    // a procedure that inserts into `MARKS` each time the view is read.
    db.exec(QStringList{
        QStringLiteral("create table MARKS (N integer)"),
        QStringLiteral("create procedure FIRMA_ROWS returns (ID integer, NAME varchar(10), GRAD varchar(10)) "
                       "as begin insert into MARKS values (1); ID = 12; suspend; end"),
        QStringLiteral("create view FIRMA as select ID, NAME, GRAD from FIRMA_ROWS"),
    });
    RecordingWindow window;
    // The monitor's data module tries to open its log inside the constructor, so the whole
    // construction throws.
    QVERIFY_THROWS_EXCEPTION(DbError,
                             TDM(ProgramKind::Monitor, window, testdb::settingsFor(db.connectionName())));
    // The after-connect step, which reads `FIRMA` and so writes the mark, ran before the failure.
    QVERIFY(window.connected);
    // The mark is visible from another connection, so it was committed even though construction
    // failed.
    QCOMPARE(db.queryInt(QStringLiteral("select count(*) from MARKS")), 1);
}

void DataLayerTest::errorTextForm() {
    RecordingWindow window;
    TDM dm(ProgramKind::Console, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    try {
        dm.RunStatement(QStringLiteral("select * from NO_SUCH_TABLE"), {}, {});
        QFAIL("no error");
    } catch (const DbError& e) {
        // The server's status lines are joined with CR LF, in the order the server gives them,
        // down to the position of the error.
        QCOMPARE(e.message(), QStringLiteral("Dynamic SQL Error\r\nSQL error code = -204\r\nTable unknown\r\n"
                                             "NO_SUCH_TABLE\r\nAt line 1, column 15"));
        QCOMPARE(e.gdsCode(), long(isc_dsql_error));
    }
    // A failed statement does not end `IBT`.
    QVERIFY(dm.IBT.Active());
}

void DataLayerTest::procedureExceptionKeepsCyrillic() {
    RecordingWindow window;
    TDM dm(ProgramKind::Console, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    try {
        dm.RunStatement(QStringLiteral("select R from FAIL_BG"), {}, {});
        QFAIL("no error");
    } catch (const DbError& e) {
        // The server's text line by line; the final full stop of the whole text goes.
        const QStringList lines = e.message().split(QStringLiteral("\r\n"));
        QVERIFY2(lines.size() >= 2, qPrintable(e.message()));
        QCOMPARE(lines.at(0), QStringLiteral("exception 1"));
        QCOMPARE(lines.at(1), QStringLiteral("E_BG"));
        QCOMPARE(lines.at(2), QStringLiteral("Сумата не е в евро."));
        QVERIFY(!e.message().endsWith(QLatin1Char('.')));
    }
}

void DataLayerTest::cyrillicRoundTrip() {
    db_->exec(QStringLiteral("delete from T"));
    RecordingWindow window;
    TDM dm(ProgramKind::Console, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    // Every character here, the `№`, `—` and `€` signs included, has a WIN1251 byte. The text has
    // to come back unchanged through a parameter and a column.
    const QString text = QStringLiteral("Иванов № 5 — 10,00 €");
    dm.RunStatement(QStringLiteral("insert into T (ID, NAME) values (1, :NAME)"),
                    [&](TIBSQL& q) { q.ParamByName(QStringLiteral("NAME")).setAsString(text); }, {});
    QString back;
    dm.RunStatement(QStringLiteral("select NAME from T where ID = 1"), {},
                    [&](TIBSQL& q) { back = q.FieldByName(QStringLiteral("NAME")).asString(); });
    QCOMPARE(back, text);
    // Stored as WIN1251, one byte a character ("—", "№" and "€" included).
    QCOMPARE(db_->queryInt(QStringLiteral("select octet_length(NAME) from T where ID = 1")), text.size());
}

void DataLayerTest::unmappableParameterIsAnError() {
    RecordingWindow window;
    TDM dm(ProgramKind::Console, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    try {
        dm.RunStatement(
            QStringLiteral("insert into T (ID, NAME) values (99, :NAME)"),
            [](TIBSQL& q) { q.ParamByName(QStringLiteral("NAME")).setAsString(QStringLiteral("中文")); }, {});
        QFAIL("an unmappable text was accepted");
    } catch (const DbError& e) {
        // The error names the parameter that could not be converted.
        QVERIFY2(e.message().contains(QStringLiteral("NAME")), qPrintable(e.message()));
    }
    // The failure comes before execution, so no row 99 reaches the table.
    QCOMPARE(db_->queryInt(QStringLiteral("select count(*) from T where ID = 99")), 0);
}

void DataLayerTest::unmappableColumnBytesBecomeReplacement() {
    // Column bytes are decoded, never refused: what has no character becomes the mark.
    const TextCodec utf8(QStringLiteral("UTF8"));
    // The middle byte is not valid UTF-8. It becomes a single replacement character between the
    // two letters, and those letters are still decoded.
    const QString decoded = utf8.decode(QByteArray("\xd0\x90\xff\xd0\x91"));
    QCOMPARE(decoded, QStringLiteral("А") + QChar(QChar::ReplacementCharacter) + QStringLiteral("Б"));
    // Every byte of code page 1251 is a character.
    const TextCodec win1251(QStringLiteral("WIN1251"));
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    // 256 bytes give 256 characters, so no byte of the code page is dropped or merged with
    // another.
    QCOMPARE(win1251.decode(all).size(), 256);
    QCOMPARE(win1251.decode(QByteArray("\xb9\x88")), QStringLiteral("№€"));
}

void DataLayerTest::blobLargerThanBufferByteForByte() {
    db_->exec(QStringList{QStringLiteral("delete from BLOBS"),
                          QStringLiteral("insert into BLOBS (ID) values (1)")});
    RecordingWindow window;
    TDM dm(ProgramKind::Console, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    // 2 MiB + 12345 bytes is more than one 1 MiB piece. The loop below writes 1 MiB, 1 MiB, then
    // the remaining 12345 bytes.
    QByteArray content(2 * 1024 * 1024 + 12345, Qt::Uninitialized);
    // A fixed seed makes the content the same on every run, so a failing byte can be reproduced.
    QRandomGenerator generator(7);
    for (char& c : content)
        c = static_cast<char>(generator.bounded(256));

    TIBDataSet set(dm.IBD, dm.IBT);
    set.setSelectSQL(QStringLiteral("select * from BLOBS"));
    set.setModifySQL(QStringLiteral("update BLOBS set DATA = :DATA where ID = :OLD_ID"));
    set.Open();
    set.Edit();
    {
        // The inner block ends the stream's life before `Post` is called.
        auto out = set.CreateBlobWriteStream(QStringLiteral("DATA"));
        // In 1 MiB pieces, as the programs copy.
        for (qsizetype at = 0; at < content.size(); at += 1024 * 1024)
            out->write(content.constData() + at, std::min<qsizetype>(1024 * 1024, content.size() - at));
    }
    set.Post();
    // The blob is committed retaining. The dataset is then closed and reopened, so the read below
    // fetches the row again.
    dm.IBT.CommitRetaining();
    set.Close();

    set.Open();
    auto in = set.CreateBlobReadStream(QStringLiteral("DATA"));
    QByteArray back;
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    // Reads until `read` returns 0 or less. With this size the reads return 1 MiB, 1 MiB and 12345
    // bytes.
    for (qint64 got; (got = in->read(buffer.data(), buffer.size())) > 0;)
        back.append(buffer.constData(), got);
    QCOMPARE(back.size(), content.size());
    // Compares every byte, not only the length, so truncated or reordered pieces would show.
    QVERIFY(back == content);
}

void DataLayerTest::emptyResultReadsAsNullValues() {
    RecordingWindow window;
    TDM dm(ProgramKind::Console, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    dm.IBQ.setSelectSQL(QStringLiteral("select ID, NAME from T where 1 = 0"));
    dm.IBQ.Open();
    QVERIFY(dm.IBQ.IsEmpty());
    // On an empty result, `FieldByName` does not throw. It reads as a null value: 0 for a number
    // and an empty string for text.
    QCOMPARE(dm.IBQ.FieldByName(QStringLiteral("ID")).asInteger(), 0);
    QCOMPARE(dm.IBQ.FieldByName(QStringLiteral("NAME")).asString(), QString());
}

void DataLayerTest::failedRowLeavesDatasetConsistent_data() {
    QTest::addColumn<QString>("operation");
    QTest::newRow("Next") << "Next";
    QTest::newRow("FetchAll") << "FetchAll";
    QTest::newRow("Locate") << "Locate";
}

void DataLayerTest::failedRowLeavesDatasetConsistent() {
    QFETCH(QString, operation);
    TestDatabase db(QStringLiteral("failed_row"));
    db.exec(
        QStringList{QStringLiteral("create table LOG (ID integer not null primary key, MSG blob sub_type 1)"),
                    QStringLiteral("insert into LOG values (1, 'първи')"),
                    QStringLiteral("insert into LOG values (2, 'втори')"),
                    QStringLiteral("insert into LOG values (3, null)"),
                    QStringLiteral("insert into LOG values (4, null)")});
    RecordingWindow window;
    TDM dm(ProgramKind::Console, window, testdb::settingsFor(db.connectionName()));
    dm.IBD.Open();
    // The server's id of this TDM's own attachment, used below to cut exactly this connection.
    qint64 connection = 0;
    dm.RunStatement(QStringLiteral("select current_connection from rdb$database"), {}, [&](TIBSQL& q) {
        connection = q.FieldByName(QStringLiteral("CURRENT_CONNECTION")).asInt64();
    });
    TIBDataSet set(dm.IBD, dm.IBT);
    // With inline text blobs, each `MSG` is read while its row is fetched, so a row's text read
    // can fail while its id has already been read.
    set.setInlineTextBlobs(true);
    set.setSelectSQL(QStringLiteral("select ID, MSG from LOG order by ID"));
    int announced = 0; // rows the dataset has said it holds
    // `rowsFetched` reports the index of the last row held. `announced` is that index plus one and
    // has to match `RecordCount` at the end.
    connect(&set, &TIBDataSet::rowsFetched, this, [&](int, int last) { announced = last + 1; });
    set.Open(); // the client library has all four rows now, their texts stay on the server
    announced = set.RecordCount();
    // The connection is cut: row 2's id is read, then reading its text fails. Rows 3 and 4
    // have no text to read and are still delivered.
    db.exec(QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = %1").arg(connection));
    const QString id = QStringLiteral("ID");
    if (operation == QLatin1String("Next")) {
        QVERIFY_THROWS_EXCEPTION(DbError, set.Next());
        QCOMPARE(set.FieldByName(id).asInteger(), 1);
        QVERIFY(set.Next());
    } else if (operation == QLatin1String("FetchAll")) {
        QVERIFY_THROWS_EXCEPTION(DbError, set.FetchAll());
        QCOMPARE(set.RecordCount(), 1);
        set.FetchAll();
        QVERIFY(set.Locate(id, QStringLiteral("3")));
    } else {
        QVERIFY_THROWS_EXCEPTION(DbError, set.Locate(id, QStringLiteral("3")));
        QCOMPARE(set.RecordCount(), 1);
        QVERIFY(set.Locate(id, QStringLiteral("3")));
    }
    // Row 1 as read, then row 3 in the place after it; nothing of row 2.
    QCOMPARE(set.RecNo(), 1);
    QCOMPARE(set.FieldByName(id).asInteger(), 3);
    QVERIFY(set.FieldByName(QStringLiteral("MSG")).isNull());
    QCOMPARE(set.value(0, 0).asInteger(), 1);
    QCOMPARE(set.value(0, 1).asString(), QStringLiteral("първи"));
    QVERIFY(set.Next());
    QCOMPARE(set.FieldByName(id).asInteger(), 4);
    // The dataset holds rows 1, 3 and 4: three rows. The failed row 2 is neither counted nor
    // announced.
    QCOMPARE(set.RecordCount(), 3);
    QCOMPARE(announced, 3);
}

void DataLayerTest::columnKinds() {
    RecordingWindow window;
    TDM dm(ProgramKind::Console, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    // All integer widths map to `Integer`. `numeric` maps to `Decimal` at any precision. Both blob
    // subtypes map to `Blob` unless text blobs are read inline (see the end of this test).
    const std::pair<const char*, ColumnKind> columns[] = {
        {"cast(1 as smallint)", ColumnKind::Integer},
        {"cast(1 as integer)", ColumnKind::Integer},
        {"cast(1 as bigint)", ColumnKind::Integer},
        {"cast(1 as numeric(15,2))", ColumnKind::Decimal},
        {"cast(1 as numeric(4,1))", ColumnKind::Decimal},
        {"cast(1 as double precision)", ColumnKind::Float},
        {"cast(1 as float)", ColumnKind::Float},
        {"current_date", ColumnKind::Date},
        {"current_time", ColumnKind::Time},
        {"current_timestamp", ColumnKind::Timestamp},
        {"cast('a' as varchar(5))", ColumnKind::Text},
        {"cast('a' as char(5))", ColumnKind::Text},
        {"cast('a' as blob sub_type 0)", ColumnKind::Blob},
        {"cast('a' as blob sub_type 1)", ColumnKind::Blob},
        {"true", ColumnKind::Boolean},
    };
    QStringList select;
    for (const auto& [expression, kind] : columns)
        select << QString::fromLatin1(expression);
    dm.IBQ.setSelectSQL(QStringLiteral("select ") + select.join(QLatin1Char(',')) +
                        QStringLiteral(" from rdb$database"));
    dm.IBQ.Open();
    // Column `i` of the query comes from entry `i`, because the select list was built in the order
    // of `columns`.
    for (int i = 0; i < int(std::size(columns)); ++i)
        QVERIFY2(dm.IBQ.columnInfo(i).kind() == columns[i].second, columns[i].first);
    dm.IBQ.Close();

    // A text blob read into the row is text.
    dm.IBQ.setSelectSQL(QStringLiteral("select cast('a' as blob sub_type 1) from rdb$database"));
    dm.IBQ.setInlineTextBlobs(true);
    dm.IBQ.Open();
    // With inline text blobs, a subtype 1 blob reads as `Text`, although it was `Blob` above.
    QCOMPARE(dm.IBQ.columnInfo(0).kind(), ColumnKind::Text);
}

void DataLayerTest::dateAndTimeReadAsStored_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");
    // 29 March 2026, 03:00-04:00 does not exist on a clock in Sofia: the stamp keeps its value all the
    // same (the test runs in that zone).
    QTest::newRow("stamp in a skipped hour")
        << "cast('2026-03-29 03:30:15.1234' as timestamp)" << QDate(2026, 3, 29) << QTime(3, 30, 15, 123)
        << "29.03.2026 03:30:15";
    // The hour that occurs twice when the clock goes back. The value read still has to equal the
    // stored one.
    QTest::newRow("stamp in a repeated hour") << "cast('2026-10-25 03:30:00' as timestamp)"
                                              << QDate(2026, 10, 25) << QTime(3, 30) << "25.10.2026 03:30:00";
    // A stamp from before 1900 must still read with its date and time unchanged.
    QTest::newRow("stamp before 1900") << "cast('1858-11-17 00:00:00' as timestamp)" << QDate(1858, 11, 17)
                                       << QTime(0, 0) << "17.11.1858 00:00:00";
    QTest::newRow("date") << "cast('2026-03-29' as date)" << QDate(2026, 3, 29) << QTime() << "29.03.2026";
    // The fraction gives 500 ms in the `QTime`. The text shows whole seconds only, as in the other
    // rows.
    QTest::newRow("time") << "cast('03:30:15.5' as time)" << QDate() << QTime(3, 30, 15, 500) << "03:30:15";
    // A null stamp reads as empty text with an invalid date and time.
    QTest::newRow("null stamp") << "cast(null as timestamp)" << QDate() << QTime() << "";
}

void DataLayerTest::dateAndTimeReadAsStored() {
    QFETCH(QString, expression);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(QString, text);
    RecordingWindow window;
    TDM dm(ProgramKind::Console, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    dm.IBQ.setSelectSQL(QStringLiteral("select %1 as V from rdb$database").arg(expression));
    dm.IBQ.Open();
    const FieldValue v = dm.IBQ.FieldByName(QStringLiteral("V"));
    const ColumnKind kind = v.column()->kind();
    QCOMPARE(v.asString(), text);
    // A time column has no date, so its date is checked only through the exception at the end.
    if (kind != ColumnKind::Time)
        QCOMPARE(v.asDate(), date);
    if (kind != ColumnKind::Date)
        QCOMPARE(v.asTime(), time);
    if (kind == ColumnKind::Timestamp) {
        QCOMPARE(v.asTimestamp().date, date);
        QCOMPARE(v.asTimestamp().time, time);
    }
    // A date column read as a timestamp gets midnight as its time.
    if (kind == ColumnKind::Date)
        QCOMPARE(v.asTimestamp(), (Timestamp{date, QTime(0, 0)}));
    // `asDate` on a time column throws `DbError` instead of inventing a date.
    if (kind == ColumnKind::Time)
        QVERIFY_THROWS_EXCEPTION(DbError, v.asDate());
}

void DataLayerTest::databaseName_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    // With no argument, the name is the local host prefix, the given folder, and the database file
    // name.
    QTest::newRow("no argument") << QStringList{} << "/srv/office"
                                 << "127.0.0.1:/srv/office/Tarvel.FDB";
    // The root folder gives a single slash before the file name, not two.
    QTest::newRow("root folder") << QStringList{} << "/"
                                 << "127.0.0.1:/Tarvel.FDB";
    // The first argument is used as it is, host, port and Windows path included, and any further
    // arguments are ignored.
    QTest::newRow("first argument, unchanged")
        << QStringList{"192.168.1.5/3051:D:\\Data\\Tarvel.FDB", "ignored"} << "/srv"
        << "192.168.1.5/3051:D:\\Data\\Tarvel.FDB";
    // An empty first argument still counts as given. The name is empty rather than the folder
    // default.
    QTest::newRow("empty first argument") << QStringList{""} << "/srv"
                                          << "";
}

void DataLayerTest::databaseName() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    ConnectionSettings settings;
    settings.arguments = arguments;
    settings.currentFolder = folder;
    QCOMPARE(settings.databaseName(), expected);
}

void DataLayerTest::firmRow_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("caption");
    // The caption is the program name, a comma, two spaces, then the registration label and the
    // firm's `ID`.
    QTest::newRow("one row") << QStringList{"insert into FIRMA values (4711, 'A', 'B')"}
                             << QStringLiteral("Corvane,  Рег.№ 4711");
    // With no row, the label stays with an empty number after it.
    QTest::newRow("no row") << QStringList{} << QStringLiteral("Corvane,  Рег.№ ");
    QTest::newRow("several rows") << QStringList{"insert into FIRMA values (17, 'A', 'B')",
                                                 "insert into FIRMA values (18, 'C', 'D')"}
                                  << QStringLiteral("Corvane,  Рег.№ 17");
}

void DataLayerTest::firmRow() {
    QFETCH(QStringList, rows);
    QFETCH(QString, caption);
    TestDatabase db(QStringLiteral("firm"));
    db.createNotarySchema();
    db.exec(QStringLiteral("delete from FIRMA"));
    if (!rows.isEmpty())
        db.exec(rows);
    RecordingWindow window;
    TDM dm(ProgramKind::Console, window, testdb::settingsFor(db.connectionName()));
    // Constructing the TDM does not connect. `Open` is what connects and then runs the
    // after-connect step.
    QVERIFY(!dm.IBD.Connected()); // creating the console's module connects nothing
    dm.IBD.Open();
    QVERIFY(window.connected);
    QCOMPARE(window.title, caption);
    // The status panel 1 shows the connection name after a successful connect.
    QCOMPARE(window.panels[1], db.connectionName());
    QVERIFY(dm.IBT.Active());
}

void DataLayerTest::firmIdThatIsNotANumber() {
    TestDatabase db(QStringLiteral("firm_text"));
    db.exec(
        QStringList{QStringLiteral("create table FIRMA (ID varchar(10), NAME varchar(10), GRAD varchar(10))"),
                    QStringLiteral("insert into FIRMA values ('abc', 'x', 'y')")});
    RecordingWindow window;
    TDM dm(ProgramKind::Console, window, testdb::settingsFor(db.connectionName()));
    dm.IBD.Open();
    QVERIFY(dm.IBD.Connected());
    // An `ID` that is not a number stops the after-connect step: the database is connected, but
    // the window is not marked connected, the title keeps the bare program name, and panel 1 stays
    // empty.
    QVERIFY(!window.connected);
    QCOMPARE(window.title, QStringLiteral("Corvane"));
    QCOMPARE(window.panels[1], QString());
}

void DataLayerTest::consoleEmptiesLogOnConnect() {
    TestDatabase db(QStringLiteral("empties_log"));
    db.createNotarySchema();
    // Two old rows that connecting must remove.
    db.exec(QStringList{QStringLiteral("insert into EURO_LOG (LOG_MSG) values ('стар ред 1')"),
                        QStringLiteral("insert into EURO_LOG (LOG_MSG) values ('стар ред 2')")});
    {
        RecordingWindow window;
        TDM dm(ProgramKind::Console, window, testdb::settingsFor(db.connectionName()));
        dm.IBD.Open();
        // Committed at once: another connection sees the empty log while the console runs.
        QCOMPARE(db.queryInt(QStringLiteral("select count(*) from EURO_LOG")), 0);
    }
    // The log is emptied even when the firm read fails.
    db.exec(QStringList{QStringLiteral("insert into EURO_LOG (LOG_MSG) values ('ред')"),
                        QStringLiteral("drop table FIRMA")});
    RecordingWindow window;
    TDM dm(ProgramKind::Console, window, testdb::settingsFor(db.connectionName()));
    dm.IBD.Open();
    QVERIFY(!window.connected);
    QCOMPARE(db.queryInt(QStringLiteral("select count(*) from EURO_LOG")), 0);
}

void DataLayerTest::secondOpenRunsNoEvent() {
    RecordingWindow window;
    TDM dm(ProgramKind::Console, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    const QString caption = window.title;
    // `connectedSetFalse` counts the window's reset calls, so an unchanged count shows the second
    // `Open` reset nothing.
    const int attempts = window.connectedSetFalse;
    // Opening a connection that is already open leaves the title and the window's state unchanged.
    dm.IBD.Open();
    QCOMPARE(window.title, caption);
    QCOMPARE(window.connectedSetFalse, attempts);
}

void DataLayerTest::failedStatementLeavesTransactionActive() {
    RecordingWindow window;
    TDM dm(ProgramKind::Console, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    // `FAIL_BG` always raises, so `RunStatement` throws.
    QVERIFY_THROWS_EXCEPTION(DbError, dm.RunStatement(QStringLiteral("select R from FAIL_BG"), {}, {}));
    QVERIFY(dm.IBT.Active());
    // The same transaction still runs statements. The notary schema's `FIRMA` is expected to hold
    // one row.
    QCOMPARE(countRows(dm, QStringLiteral("FIRMA")), 1);
}

void DataLayerTest::monitorCreationFailsWithoutLogTable() {
    TestDatabase db(QStringLiteral("no_log"));
    db.exec(QStringList{QStringLiteral("create table FIRMA (ID integer, NAME varchar(10), GRAD varchar(10))"),
                        QStringLiteral("insert into FIRMA values (321, 'x', 'y')")});
    RecordingWindow window;
    window.title = QStringLiteral("Vantrel");
    std::unique_ptr<TDM> dm;
    // The monitor's construction connects and opens the log at once. With no log table it throws,
    // and `dm` is never assigned.
    QVERIFY_THROWS_EXCEPTION(DbError, dm = std::make_unique<TDM>(ProgramKind::Monitor, window,
                                                                 testdb::settingsFor(db.connectionName())));
    QVERIFY(!dm);
    // The after-connect step had run before the log failed to open.
    QVERIFY(window.connected);
    // The title shows the firm `ID`, 321, which the after-connect step wrote before the log
    // failed.
    QCOMPARE(window.title, QStringLiteral("Vantrel,  Рег.№ 321"));
    QCOMPARE(window.panels[1], db.connectionName());
}

void DataLayerTest::monitorMakesTwoAttemptsWhenUnreachable() {
    RecordingWindow window;
    window.title = QStringLiteral("Vantrel");
    QVERIFY_THROWS_EXCEPTION(
        DbError, TDM(ProgramKind::Monitor, window, testdb::settingsFor(testdb::unreachableName())));
    // The monitor tries twice, and the window is reset before each attempt, so the count is 2.
    // Then the last error is raised.
    QCOMPARE(window.connectedSetFalse, 2);
    QVERIFY(!window.connected);
    // Neither attempt connected, so the title keeps the name set before construction.
    QCOMPARE(window.title, QStringLiteral("Vantrel"));
}

void DataLayerTest::consoleAttachFailureRaises() {
    RecordingWindow window;
    TDM dm(ProgramKind::Console, window,
           testdb::settingsFor(testdb::connectionName("/nonexistent/Tarvel.FDB")));
    QVERIFY_THROWS_EXCEPTION(DbError, dm.IBD.Open());
    QVERIFY(!dm.IBD.Connected());
    // The console makes one attempt. It resets the window once and raises from `Open`, not from
    // the constructor.
    QCOMPARE(window.connectedSetFalse, 1);
    QVERIFY(!window.connected);
}

// Without a GUI application: `RecordingWindow` only records what the data module does to it.
QTEST_GUILESS_MAIN(DataLayerTest)
#include "test_data_layer.moc"
