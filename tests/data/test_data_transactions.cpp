// Parameter buffers and the default transaction's behaviour against the real test server.

#include "DataTestDatabase.h"
#include "TestDb.h"
#include "data/DataModule.h"
#include "data/client/DbError.h"
#include "data/client/ParameterBuffers.h"
#include "data/client/ServerAnswer.h"
#include "data/client/Statement.h"

#include <QTest>

#include <ibase.h>

using namespace fb;
using datatest::countRows;
using datatest::OtherConnection;
using testdb::RecordingWindow;
using testdb::TestDatabase;

// Each slot is one test against the database that initTestCase creates. The buffer and address
// tests need no attached server, while the rest check the login and how the default transaction
// sees, blocks on, keeps or drops changes.
class TransactionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void transactionParameterBuffer();
    void databaseParameterBuffer();
    void serverAddress_data();
    void serverAddress();
    void environmentLoginReplacesBuiltIn();
    void readCommittedSeesOtherCommits();
    void conflictFailsAtOnce();
    void commitRetainingKeepsTransactionAndDatasets();
    void rollbackRetainingUndoesOnlySinceLastCommit();
    void prepareNeedsActiveTransaction();
    void onlyAnExplicitCommitCommits();

private:
    // Shared by all test functions; the tests that count rows in T empty it first and roll back
    // what other connections leave pending.
    std::unique_ptr<TestDatabase> db_;
};

void TransactionTest::initTestCase() {
    db_ = datatest::createDatabase(QStringLiteral("data_transactions"));
}

// The buffer is built from Params without attaching: a version byte, then one tag byte per name in
// the listed order, none of them carrying a value.
void TransactionTest::transactionParameterBuffer() {
    TIBDatabase database;
    TIBTransaction transaction(database);
    transaction.Params = {QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                          QStringLiteral("nowait")};
    const char bytes[] = {char(isc_tpb_version3), char(isc_tpb_read_committed), char(isc_tpb_rec_version),
                          char(isc_tpb_nowait)};
    const QByteArray expected(bytes, sizeof bytes);
    QCOMPARE(transaction.transactionParameterBuffer(), expected);
}

// Each item is a tag byte, a length byte and the value's bytes; the lengths 6, 9 and 7 are the
// byte counts of the three values.
void TransactionTest::databaseParameterBuffer() {
    TIBDatabase database;
    database.Params = {QStringLiteral("user_name=sysdba"), QStringLiteral("password=plumdrake"),
                       QStringLiteral("lc_ctype=WIN1251")};
    QByteArray expected;
    expected.append(char(isc_dpb_version1));
    expected.append(char(isc_dpb_user_name)).append(char(6)).append("sysdba");
    expected.append(char(isc_dpb_password)).append(char(9)).append("plumdrake");
    expected.append(char(isc_dpb_lc_ctype)).append(char(7)).append("WIN1251");
    // The Part's three items unchanged, then the connect's time limit: 20 s, little-endian.
    expected.append(char(isc_dpb_connect_timeout)).append(char(4)).append(QByteArray("\x14\0\0\0", 4));
    // The name and the texts are UTF-8, whatever the system's code page.
    expected.append(char(isc_dpb_utf8_filename)).append(char(0));
    // This buffer is also built without attaching, so the test needs no server.
    QCOMPARE(database.databaseParameterBuffer(), expected);
}

// Each row gives a connection name, whether it names a TCP server, and the host and port that must
// be found. The port is empty when none is written and may be a service name, and the brackets
// around an IPv6 address are removed. Local paths, drive letters, shares, bare aliases and other
// protocols such as xnet give no address.
void TransactionTest::serverAddress_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("port");
    QTest::newRow("host:path") << QByteArray("office-srv:/data/Tarvel.FDB") << true
                               << QByteArray("office-srv") << QByteArray();
    QTest::newRow("host/port:path") << QByteArray("10.0.0.5/3051:/data/T.FDB") << true
                                    << QByteArray("10.0.0.5") << QByteArray("3051");
    // The first colon ends the host part, so the "C:" inside the path does not split the name
    // again.
    QTest::newRow("host/service:path")
        << QByteArray("srv/gds_db:C:\\DB\\T.FDB") << true << QByteArray("srv") << QByteArray("gds_db");
    QTest::newRow("v6 address") << QByteArray("[fe80::1]/3052:/d.fdb") << true << QByteArray("fe80::1")
                                << QByteArray("3052");
    QTest::newRow("inet url") << QByteArray("inet://srv:3053/data/T.FDB") << true << QByteArray("srv")
                              << QByteArray("3053");
    QTest::newRow("inet url, no port")
        << QByteArray("inet4://srv/data/T.FDB") << true << QByteArray("srv") << QByteArray();
    QTest::newRow("local path") << QByteArray("/data/Tarvel.FDB") << false << QByteArray() << QByteArray();
    // The colon after the drive letter does not make C a host.
    QTest::newRow("Windows drive") << QByteArray("C:\\Data\\Tarvel.FDB") << false << QByteArray()
                                   << QByteArray();
    QTest::newRow("share") << QByteArray("\\\\srv\\data\\T.FDB") << false << QByteArray() << QByteArray();
    QTest::newRow("alias") << QByteArray("tarvel") << false << QByteArray() << QByteArray();
    QTest::newRow("other protocol") << QByteArray("xnet://tarvel") << false << QByteArray() << QByteArray();
}

// Which names the attach's own wait on the server's address applies to, and where it looks.
void TransactionTest::serverAddress() {
    QFETCH(QByteArray, name);
    QFETCH(bool, tcp);
    const std::optional<fb::ServerAddress> address = fb::serverAddressOf(name);
    QCOMPARE(address.has_value(), tcp);
    // Rows without an address leave host and port empty, so they are neither fetched nor compared.
    if (!address)
        return;
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, port);
    QCOMPARE(address->host, host);
    QCOMPARE(address->port, port);
}

void TransactionTest::environmentLoginReplacesBuiltIn() {
    // fromProcess reads ISC_USER and ISC_PASSWORD when it is called, so setting them before the
    // first call and removing them before the second gives one settings value taken from the
    // environment and one taken from the built-in login.
    qputenv("ISC_USER", "OFFICE");
    qputenv("ISC_PASSWORD", "secret");
    const ConnectionSettings fromEnv = ConnectionSettings::fromProcess();
    // The variables are removed at once so that no later test attaches with these values.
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
    // Only the password is changed, so the refused attach shows that the password reaches the
    // server; the failure comes from Open, since the TDM is built outside the try.
    settings.password = QStringLiteral("wrong");
    TDM dm(testdb::kConsoleNeeds, window, settings);
    try {
        dm.IBD.Open();
        QFAIL("attached with a wrong password");
    } catch (const DbError& e) {
        // The text is what the server reports for a failed login, so a match shows the attempt
        // reached it.
        QVERIFY2(e.message().contains(QStringLiteral("user name and password are not defined")),
                 qPrintable(e.message()));
    }
}

void TransactionTest::readCommittedSeesOtherCommits() {
    db_->exec(QStringLiteral("delete from T"));
    RecordingWindow window;
    TDM dm(testdb::kConsoleNeeds, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    // A second attachment to the same database, with transactions of its own, plays the part of
    // another user.
    OtherConnection other(*db_);
    auto committed = other.begin();
    other.run(*committed, QStringLiteral("insert into T (ID, NAME) values (1, 'committed')"));
    committed->commit();
    auto pending = other.begin();
    // This transaction is left open, so its row stays uncommitted while dm counts.
    other.run(*pending, QStringLiteral("insert into T (ID, NAME) values (2, 'pending')"));

    // Same transaction (IBT stays active), next statement sees the commit, never the pending row.
    QVERIFY(dm.IBT.Active());
    // Only row 1 counts; the pending insert of row 2 stays invisible.
    QCOMPARE(countRows(dm, QStringLiteral("T")), 1);
    auto more = other.begin();
    other.run(*more, QStringLiteral("insert into T (ID, NAME) values (3, 'later')"));
    more->commit();
    // Row 3, committed after the first count, is seen by the next statement in the same
    // transaction, so the count of 2 is rows 1 and 3.
    QCOMPARE(countRows(dm, QStringLiteral("T")), 2);
    // The pending insert is rolled back, so row 2 never reaches T.
    pending->rollback();
}

void TransactionTest::conflictFailsAtOnce() {
    db_->exec(QStringList{QStringLiteral("delete from T"),
                          QStringLiteral("insert into T (ID, NAME) values (1, 'a')")});
    RecordingWindow window;
    TDM dm(testdb::kConsoleNeeds, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    OtherConnection other(*db_);
    auto holder = other.begin();
    // The holder's update stays uncommitted, so it keeps row 1 locked.
    other.run(*holder, QStringLiteral("update T set NAME = 'held' where ID = 1"));
    // With a waiting transaction this would block until the holder ends; no wait fails now.
    try {
        dm.RunStatement(QStringLiteral("update T set NAME = 'mine' where ID = 1"), {}, {});
        QFAIL("the conflicting update went through");
    } catch (const DbError& e) {
        // Either conflict code, or the word in the message, is accepted.
        QVERIFY2(e.gdsCode() == isc_lock_conflict || e.gdsCode() == isc_update_conflict ||
                     e.message().contains(QStringLiteral("conflict")),
                 qPrintable(e.message()));
    }
    // Reading the row being changed is not blocked either: the last committed version.
    QString name;
    dm.RunStatement(QStringLiteral("select NAME from T where ID = 1"), {},
                    [&](TIBSQL& q) { name = q.FieldByName(QStringLiteral("NAME")).asString(); });
    // "a" is the last committed value; the holder's uncommitted "held" is not seen.
    QCOMPARE(name, QStringLiteral("a"));
    // Rolling back releases row 1 and drops the held change.
    holder->rollback();
}

void TransactionTest::commitRetainingKeepsTransactionAndDatasets() {
    // Three rows, so the dataset still has rows to fetch after the first.
    db_->exec(QStringList{QStringLiteral("delete from T"), QStringLiteral("insert into T (ID) values (1)"),
                          QStringLiteral("insert into T (ID) values (2)"),
                          QStringLiteral("insert into T (ID) values (3)")});
    RecordingWindow window;
    TDM dm(testdb::kConsoleNeeds, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    TIBDataSet set(dm.IBD, dm.IBT);
    set.setSelectSQL(QStringLiteral("select ID from T order by ID"));
    set.Open();
    QCOMPARE(set.FieldByName(QStringLiteral("ID")).asInteger(), 1);
    // This insert goes through RunStatement while the dataset is open, so the checks right after
    // it show that neither the transaction nor the dataset was closed.
    dm.RunStatement(QStringLiteral("insert into T (ID) values (4)"), {}, {});
    QVERIFY(dm.IBT.Active());
    QVERIFY(set.Active());
    // The cursor survived the commit: the remaining rows are still fetched.
    QVERIFY(set.Locate(QStringLiteral("ID"), QStringLiteral("2")));
    // RecordCount counts only the rows fetched so far: Locate fetched up to ID 2, so the count is
    // 2.
    QCOMPARE(set.RecordCount(), 2);
    set.FetchAll();
    // After FetchAll, rows 1 to 3 are present and the new row 4 may be fetched as well, so only a
    // lower bound is checked.
    QVERIFY(set.RecordCount() >= 3);
    // db_ reads through its own connection, so finding ID 4 there shows that RunStatement
    // committed the insert.
    QCOMPARE(db_->queryInt(QStringLiteral("select count(*) from T where ID = 4")), 1);
}

void TransactionTest::rollbackRetainingUndoesOnlySinceLastCommit() {
    db_->exec(QStringLiteral("delete from T"));
    RecordingWindow window;
    TDM dm(testdb::kConsoleNeeds, window, testdb::settingsFor(db_->connectionName()));
    // Open leaves the default transaction active, and IBSQL runs both inserts in it.
    dm.IBD.Open();
    dm.IBSQL.setSQL(QStringLiteral("insert into T (ID) values (1)"));
    dm.IBSQL.ExecQuery();
    // The retaining commit keeps the transaction open, so the second insert runs in the same
    // transaction.
    dm.IBT.CommitRetaining();
    dm.IBSQL.setSQL(QStringLiteral("insert into T (ID) values (2)"));
    dm.IBSQL.ExecQuery();
    // Only the work since the last commit is undone: row 2 goes and row 1 stays.
    dm.IBT.RollbackRetaining();
    QVERIFY(dm.IBT.Active());
    QCOMPARE(countRows(dm, QStringLiteral("T")), 1);
    // The same count through a separate connection confirms that row 1 was committed and is not
    // only visible inside dm's transaction.
    QCOMPARE(db_->queryInt(QStringLiteral("select count(*) from T")), 1);
}

// Prepare needs both an open connection and an active transaction, and starting a transaction that
// is already active is an error; each of the three refusals throws DbError.
void TransactionTest::prepareNeedsActiveTransaction() {
    RecordingWindow window;
    TDM dm(testdb::kConsoleNeeds, window, testdb::settingsFor(db_->connectionName()));
    dm.IBSQL.setSQL(QStringLiteral("select 1 from rdb$database"));
    QVERIFY_THROWS_EXCEPTION(DbError, dm.IBSQL.Prepare()); // not connected
    dm.IBD.Open();
    // After Open the default transaction is active; Commit ends it and does not start it again.
    dm.IBT.Commit();
    QVERIFY(!dm.IBT.Active());
    QVERIFY_THROWS_EXCEPTION(DbError, dm.IBSQL.Prepare()); // connected, no transaction
    dm.IBT.StartTransaction();
    dm.IBSQL.Prepare();
    QVERIFY_THROWS_EXCEPTION(DbError, dm.IBT.StartTransaction()); // already active
}

// Four transactions each insert one row, and only the one that ends in an explicit commit keeps
// its row, so the list of IDs left in T is just "4".
void TransactionTest::onlyAnExplicitCommitCommits() {
    db_->exec(QStringLiteral("delete from T"));
    OtherConnection other(*db_);
    try {
        // This transaction is destroyed without a commit while the exception unwinds, so its row 1
        // is discarded.
        Transaction tr(*other.attachment, testdb::readCommittedTpb());
        other.run(tr, QStringLiteral("insert into T (ID) values (1)"));
        throw std::runtime_error("leaves the scope");
    } catch (const std::runtime_error&) {
    }
    {
        // Leaving the block normally without a commit also discards row 2.
        Transaction tr(*other.attachment, testdb::readCommittedTpb());
        other.run(tr, QStringLiteral("insert into T (ID) values (2)"));
    }
    {
        // The same holds for the data-module classes: when sql, transaction and database go out of
        // scope in that order, row 3 is not committed.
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
        // The only explicit commit in this test.
        tr.commit();
    }
    // list(ID) joins the remaining IDs with commas, so a row that survived one of the first three
    // blocks would show up, for example as "1,4".
    QCOMPARE(db_->queryString(QStringLiteral("select cast(list(ID) as varchar(20)) from T")),
             QStringLiteral("4"));
}

QTEST_GUILESS_MAIN(TransactionTest)
#include "test_data_transactions.moc"
