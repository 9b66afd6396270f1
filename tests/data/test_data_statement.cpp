// Statements, parameters, texts, blobs and typed values against the real test server.

#include "DataTestDatabase.h"
#include "TestDb.h"
#include "data/DataModule.h"
#include "data/client/DbError.h"
#include "data/client/Statement.h"

#include <QRandomGenerator>
#include <QTest>

#include <ibase.h>

#include <ctime>

using namespace fb;
using testdb::RecordingWindow;
using testdb::TestDatabase;

// Each private slot runs as one test function, and a slot with a _data partner runs once per row
// that partner adds; all of them share the database that initTestCase creates.
class StatementTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void namedParameters_data();
    void namedParameters();
    void parameterBoundByName();
    void unknownParameterIsAnError();
    void errorTextForm();
    void procedureExceptionKeepsCyrillic();
    void cyrillicRoundTrip();
    void unmappableParameterIsAnError();
    void unmappableColumnBytesBecomeReplacement();
    void blobLargerThanBufferByteForByte();
    void blobStreamLeftUnclosedIsCancelled();
    void emptyResultReadsAsNullValues();
    void columnKinds();
    void dateAndTimeReadAsStored_data();
    void dateAndTimeReadAsStored();

private:
    // Created once in initTestCase and kept for the whole run, so rows that one test leaves in T
    // or BLOBS are seen by the next; the tests that read or count rows delete them first.
    std::unique_ptr<TestDatabase> db_;
};

void StatementTest::initTestCase() {
    // A zone with daylight saving time, so that a shift of a stored time would show.
    qputenv("TZ", "Europe/Sofia");
    // tzset makes the C library read TZ again now; without it the process could keep the zone it
    // started with, and the time tests below would run in another zone.
    tzset();
    // Each test below attaches its own TDM to this database through settingsFor, while db_ itself
    // runs the setup statements and the checks made outside that TDM.
    db_ = datatest::createDatabase(QStringLiteral("data_statement"));
}

// Each row gives the SQL as written, the text expected once every named parameter becomes a
// question mark, and the names in placeholder order. Names come back upper-cased (":a" gives "A").
// A colon inside a string literal, a literal with a doubled quote, a quoted identifier or a
// comment is left alone. A name used twice is listed twice, once per placeholder, and text without
// parameters comes back unchanged with an empty list.
void StatementTest::namedParameters_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("rewritten");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("two params") << "select RESULT from EURO_READINESS(:UPDATE_ALL_DATA,:DISABLE_ALL_TRIGGERS)"
                                << "select RESULT from EURO_READINESS(?,?)"
                                << QStringList{"UPDATE_ALL_DATA", "DISABLE_ALL_TRIGGERS"};
    QTest::newRow("literal") << "select ':X' from T where A = :a"
                             << "select ':X' from T where A = ?" << QStringList{"A"};
    QTest::newRow("doubled quote") << "select 'it''s :X' from T where A=:B"
                                   << "select 'it''s :X' from T where A=?" << QStringList{"B"};
    QTest::newRow("quoted name") << "select \"A:B\" from T where X=:Y"
                                 << "select \"A:B\" from T where X=?" << QStringList{"Y"};
    QTest::newRow("comments") << "select 1 -- :C\nfrom T /* :D */ where E=:E"
                              << "select 1 -- :C\nfrom T /* :D */ where E=?" << QStringList{"E"};
    QTest::newRow("repeated") << "update T set A=:OLD_ID where B=:OLD_ID"
                              << "update T set A=? where B=?" << QStringList{"OLD_ID", "OLD_ID"};
    QTest::newRow("none") << "delete from EURO_LOG"
                          << "delete from EURO_LOG" << QStringList{};
}

void StatementTest::namedParameters() {
    QFETCH(QString, sql);
    QFETCH(QString, rewritten);
    QFETCH(QStringList, names);
    QStringList found;
    // The rewritten text is the return value and the names are appended to found, which starts
    // empty so the comparison below sees only this call's names.
    QCOMPARE(rewriteNamedParameters(sql, found), rewritten);
    QCOMPARE(found, names);
}

void StatementTest::parameterBoundByName() {
    RecordingWindow window;
    TDM dm(testdb::kConsoleNeeds, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    QString text;
    // The same name twice, set once; an integer and a text parameter.
    dm.RunStatement(
        QStringLiteral("select cast(cast(:N as integer) + cast(:N as integer) as varchar(10)) || '/' || "
                       "cast(:S as varchar(10)) "
                       "from rdb$database"),
        [](TIBSQL& q) {
            // The parameters are set in the opposite order to their use, and N is set once through
            // the lower-case "n", yet the result is 42: the lookup ignores case and one call fills
            // both placeholders of N (21 + 21).
            q.ParamByName(QStringLiteral("S")).setAsString(QStringLiteral("EUR"));
            q.ParamByName(QStringLiteral("n")).setAsInteger(21);
        },
        [&](TIBSQL& q) { text = q.FieldByName(QStringLiteral("CONCATENATION")).asString(); });
    // The select gives the column no alias, so the field is read under the name the server gives
    // an unaliased concatenation.
    QCOMPARE(text, QStringLiteral("42/EUR"));
}

void StatementTest::unknownParameterIsAnError() {
    RecordingWindow window;
    TDM dm(testdb::kConsoleNeeds, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    // The unknown name B is refused by ParamByName inside the binding callback, and its DbError
    // reaches the caller through RunStatement.
    QVERIFY_THROWS_EXCEPTION(DbError,
                             dm.RunStatement(QStringLiteral("select 1 from rdb$database where 1=:A"),
                                             [](TIBSQL& q) { q.ParamByName(QStringLiteral("B")); }, {}));
}

void StatementTest::errorTextForm() {
    RecordingWindow window;
    TDM dm(testdb::kConsoleNeeds, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    try {
        dm.RunStatement(QStringLiteral("select * from NO_SUCH_TABLE"), {}, {});
        QFAIL("no error");
    } catch (const DbError& e) {
        // The message is the server's status lines joined with CR LF, with no separator after the
        // last line, and gdsCode gives isc_dsql_error rather than the SQL code -204 that appears
        // in the text.
        QCOMPARE(e.message(), QStringLiteral("Dynamic SQL Error\r\nSQL error code = -204\r\nTable unknown\r\n"
                                             "NO_SUCH_TABLE\r\nAt line 1, column 15"));
        QCOMPARE(e.gdsCode(), long(isc_dsql_error));
    }
    // A failed statement does not end the default transaction: it is still active afterwards.
    QVERIFY(dm.IBT.Active());
}

void StatementTest::procedureExceptionKeepsCyrillic() {
    RecordingWindow window;
    TDM dm(testdb::kConsoleNeeds, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    try {
        // FAIL_BG is expected to raise the exception E_BG; the message then gives the exception
        // number, its name and its text, each on a line of its own.
        dm.RunStatement(QStringLiteral("select R from FAIL_BG"), {}, {});
        QFAIL("no error");
    } catch (const DbError& e) {
        // The server's text line by line; the final full stop of the whole text goes.
        const QStringList lines = e.message().split(QStringLiteral("\r\n"));
        QVERIFY2(lines.size() >= 2, qPrintable(e.message()));
        QCOMPARE(lines.at(0), QStringLiteral("exception 1"));
        QCOMPARE(lines.at(1), QStringLiteral("E_BG"));
        // The exception's text keeps its Cyrillic letters and its own inner full stop.
        QCOMPARE(lines.at(2), QStringLiteral("Сумата не е в евро."));
        QVERIFY(!e.message().endsWith(QLatin1Char('.')));
    }
}

void StatementTest::cyrillicRoundTrip() {
    // T is shared with the other tests, so it is emptied first and ID 1 is then the only row the
    // select can find.
    db_->exec(QStringLiteral("delete from T"));
    RecordingWindow window;
    TDM dm(testdb::kConsoleNeeds, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    // The text mixes Cyrillic letters with "№", "—" and "€"; each of these takes two or three
    // bytes in UTF-8.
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

void StatementTest::unmappableParameterIsAnError() {
    RecordingWindow window;
    TDM dm(testdb::kConsoleNeeds, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    try {
        // The Chinese text has no WIN1251 code, so binding or running the insert fails with a
        // DbError whose message names the NAME parameter.
        dm.RunStatement(
            QStringLiteral("insert into T (ID, NAME) values (99, :NAME)"),
            [](TIBSQL& q) { q.ParamByName(QStringLiteral("NAME")).setAsString(QStringLiteral("中文")); }, {});
        QFAIL("an unmappable text was accepted");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("NAME")), qPrintable(e.message()));
    }
    // A count of zero shows that the failed insert left no row behind.
    QCOMPARE(db_->queryInt(QStringLiteral("select count(*) from T where ID = 99")), 0);
}

void StatementTest::unmappableColumnBytesBecomeReplacement() {
    // Column bytes are decoded, never refused: what has no character becomes the mark.
    const TextCodec utf8(QStringLiteral("UTF8"));
    // Five bytes decode to three characters: the lone 0xff between the two two-byte sequences
    // becomes one replacement mark, and the characters on either side survive.
    const QString decoded = utf8.decode(QByteArray("\xd0\x90\xff\xd0\x91"));
    QCOMPARE(decoded, QStringLiteral("А") + QChar(QChar::ReplacementCharacter) + QStringLiteral("Б"));
    // Every byte of code page 1251 is a character.
    const TextCodec win1251(QStringLiteral("WIN1251"));
    // All 256 byte values in order; a decoded length of 256 is what one character per byte gives.
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    QCOMPARE(win1251.decode(all).size(), 256);
    // Two bytes give the two symbols, so each symbol is a single byte in this code page.
    QCOMPARE(win1251.decode(QByteArray("\xb9\x88")), QStringLiteral("№€"));
}

void StatementTest::blobLargerThanBufferByteForByte() {
    db_->exec(QStringList{QStringLiteral("delete from BLOBS"),
                          QStringLiteral("insert into BLOBS (ID) values (1)")});
    RecordingWindow window;
    TDM dm(testdb::kConsoleNeeds, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    // 2 MiB + 12345 = 2,109,497 bytes: two full 1 MiB pieces and a short last piece of 12345
    // bytes, so the write loop meets a partial tail and the read takes several calls through a 1
    // MiB buffer.
    QByteArray content(2 * 1024 * 1024 + 12345, Qt::Uninitialized);
    // A fixed seed gives the same bytes on every run, so a failure can be repeated; bounded(256)
    // covers every byte value, zero included.
    QRandomGenerator generator(7);
    for (char& c : content)
        c = static_cast<char>(generator.bounded(256));

    // The dataset shares the TDM's connection and default transaction; Edit puts its single row
    // (ID 1) into edit mode, and Post writes it back through the modify SQL.
    TIBDataSet set(dm.IBD, dm.IBT);
    set.setSelectSQL(QStringLiteral("select * from BLOBS"));
    set.setModifySQL(QStringLiteral("update BLOBS set DATA = :DATA where ID = :OLD_ID"));
    set.Open();
    set.Edit();
    {
        // The stream lives only inside this block, and close is called before the block ends so
        // the blob is complete when Post writes the edit; a stream destroyed without close is
        // cancelled, as the next test shows.
        auto out = set.CreateBlobWriteStream(QStringLiteral("DATA"));
        // In 1 MiB pieces, as the programs copy.
        for (qsizetype at = 0; at < content.size(); at += 1024 * 1024)
            out->write(content.constData() + at, std::min<qsizetype>(1024 * 1024, content.size() - at));
        out->close();
    }
    set.Post();
    // CommitRetaining makes the new value permanent while the transaction stays open, and the
    // dataset is closed and opened again so the value is read through a new select.
    dm.IBT.CommitRetaining();
    set.Close();

    set.Open();
    auto in = set.CreateBlobReadStream(QStringLiteral("DATA"));
    QByteArray back;
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    // read returns the number of bytes it filled, and the loop stops at the first call that
    // returns zero or less. With full reads the 2,109,497 bytes arrive as 1,048,576, 1,048,576 and
    // 12,345, followed by 0.
    for (qint64 got; (got = in->read(buffer.data(), buffer.size())) > 0;)
        back.append(buffer.constData(), got);
    // The sizes are compared first so that a short or long copy fails with its lengths before the
    // byte comparison.
    QCOMPARE(back.size(), content.size());
    QVERIFY(back == content);
}

// A stream that a failure leaves part-way through a copy is not closed on purpose: its blob is
// cancelled, and the pending edit keeps the value it had.
void StatementTest::blobStreamLeftUnclosedIsCancelled() {
    // The row starts with a 16-byte value, so that the read at the end can tell it from the 13
    // bytes written below.
    db_->exec(QStringList{QStringLiteral("delete from BLOBS"),
                          QStringLiteral("insert into BLOBS (ID, DATA) values (1, 'the old template')")});
    RecordingWindow window;
    TDM dm(testdb::kConsoleNeeds, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    TIBDataSet set(dm.IBD, dm.IBT);
    set.setSelectSQL(QStringLiteral("select * from BLOBS"));
    set.setModifySQL(QStringLiteral("update BLOBS set DATA = :DATA where ID = :OLD_ID"));
    set.Open();
    set.Edit();
    {
        const auto out = set.CreateBlobWriteStream(QStringLiteral("DATA"));
        // Only part of a copy is written, and the stream is then destroyed at the end of the block
        // without close.
        out->write("half of a new", 13);
    }
    // Post and the commit still succeed despite the abandoned stream.
    set.Post();
    dm.IBT.CommitRetaining();
    set.Close();

    set.Open();
    const auto in = set.CreateBlobReadStream(QStringLiteral("DATA"));
    QByteArray buffer(64, Qt::Uninitialized);
    // One read into a 64-byte buffer covers the 16 bytes expected, and got trims the buffer to
    // what was read.
    const qint64 got = in->read(buffer.data(), buffer.size());
    QCOMPARE(QByteArray(buffer.constData(), got), QByteArray("the old template"));
}

void StatementTest::emptyResultReadsAsNullValues() {
    RecordingWindow window;
    TDM dm(testdb::kConsoleNeeds, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    // The where clause is never true, so the select returns no rows.
    dm.IBQ.setSelectSQL(QStringLiteral("select ID, NAME from T where 1 = 0"));
    dm.IBQ.Open();
    QVERIFY(dm.IBQ.IsEmpty());
    // Reading a field of an empty result does not throw: an integer reads as 0 and a text as a
    // null QString.
    QCOMPARE(dm.IBQ.FieldByName(QStringLiteral("ID")).asInteger(), 0);
    QCOMPARE(dm.IBQ.FieldByName(QStringLiteral("NAME")).asString(), QString());
}

void StatementTest::columnKinds() {
    RecordingWindow window;
    TDM dm(testdb::kConsoleNeeds, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    // From 4.0 on, the current time and stamp carry the session's time zone.
    const bool zoned = dm.IBD.attachment().serverMajorVersion() >= 4;
    // Each pair is an SQL expression and the kind its result column must report. The vector's
    // order is the column order of the single select built below, so index i links a column to its
    // expectation. Numerics with a scale are Decimal, double precision and float are Float, char
    // and varchar are Text, and blobs of either sub-type are Blob.
    std::vector<std::pair<const char*, ColumnKind>> columns = {
        {"cast(1 as smallint)", ColumnKind::Integer},
        {"cast(1 as integer)", ColumnKind::Integer},
        {"cast(1 as bigint)", ColumnKind::Integer},
        {"cast(1 as numeric(15,2))", ColumnKind::Decimal},
        {"cast(1 as numeric(4,1))", ColumnKind::Decimal},
        {"cast(1 as double precision)", ColumnKind::Float},
        {"cast(1 as float)", ColumnKind::Float},
        {"current_date", ColumnKind::Date},
        {"current_time", zoned ? ColumnKind::TimeTz : ColumnKind::Time},
        {"current_timestamp", zoned ? ColumnKind::TimestampTz : ColumnKind::Timestamp},
        {"localtime", ColumnKind::Time},
        {"localtimestamp", ColumnKind::Timestamp},
        {"cast('a' as varchar(5))", ColumnKind::Text},
        {"cast('a' as char(5))", ColumnKind::Text},
        {"cast('a' as blob sub_type 0)", ColumnKind::Blob},
        {"cast('a' as blob sub_type 1)", ColumnKind::Blob},
        {"true", ColumnKind::Boolean},
    };
    if (zoned) {
        columns.insert(columns.end(), {
                                          {"cast(1 as int128)", ColumnKind::Integer},
                                          {"cast(1 as numeric(38,2))", ColumnKind::Decimal},
                                          {"cast(1 as decimal(19,4))", ColumnKind::Decimal},
                                          {"cast(1 as decfloat(16))", ColumnKind::DecFloat},
                                          {"cast(1 as decfloat(34))", ColumnKind::DecFloat},
                                          {"cast('10:00 +02:00' as time with time zone)", ColumnKind::TimeTz},
                                          {"cast('2026-01-01 10:00 UTC' as timestamp with time zone)",
                                           ColumnKind::TimestampTz},
                                      });
    }
    QStringList select;
    for (const auto& [expression, kind] : columns)
        select << QString::fromLatin1(expression);
    // One select over rdb$database, which has a single row, returns every expression as a column,
    // e.g. "select cast(1 as smallint),cast(1 as integer),... from rdb$database".
    dm.IBQ.setSelectSQL(QStringLiteral("select ") + select.join(QLatin1Char(',')) +
                        QStringLiteral(" from rdb$database"));
    dm.IBQ.Open();
    for (int i = 0; i < int(columns.size()); ++i)
        QVERIFY2(dm.IBQ.columnInfo(i).kind() == columns[size_t(i)].second, columns[size_t(i)].first);
    dm.IBQ.Close();

    // A text blob read into the row is text.
    dm.IBQ.setSelectSQL(QStringLiteral("select cast('a' as blob sub_type 1) from rdb$database"));
    // This is set before Open; with it on, the same sub-type 1 blob that was reported as Blob
    // above becomes a Text column.
    dm.IBQ.setInlineTextBlobs(true);
    dm.IBQ.Open();
    QCOMPARE(dm.IBQ.columnInfo(0).kind(), ColumnKind::Text);
}

// Each row gives a select expression, the date and time the value must read back as (null where
// the value has none) and its display text, day.month.year then hours:minutes:seconds with no
// fraction. The stamp's .1234 seconds read as 123 ms.
void StatementTest::dateAndTimeReadAsStored_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");
    // 29 March 2026, 03:00-04:00 does not exist on a clock in Sofia: the stamp keeps its value all the
    // same (the test runs in that zone).
    QTest::newRow("stamp in a skipped hour")
        << "cast('2026-03-29 03:30:15.1234' as timestamp)" << QDate(2026, 3, 29) << QTime(3, 30, 15, 123)
        << "29.03.2026 03:30:15";
    // A wall-clock time that the zone shows twice must also read back unchanged, with no shift by
    // an hour.
    QTest::newRow("stamp in a repeated hour") << "cast('2026-10-25 03:30:00' as timestamp)"
                                              << QDate(2026, 10, 25) << QTime(3, 30) << "25.10.2026 03:30:00";
    // A stamp from before 1900 must read back as stored as well.
    QTest::newRow("stamp before 1900") << "cast('1858-11-17 00:00:00' as timestamp)" << QDate(1858, 11, 17)
                                       << QTime(0, 0) << "17.11.1858 00:00:00";
    QTest::newRow("date") << "cast('2026-03-29' as date)" << QDate(2026, 3, 29) << QTime() << "29.03.2026";
    // The 15.5 seconds read as 500 ms through asTime, while the text drops the fraction.
    QTest::newRow("time") << "cast('03:30:15.5' as time)" << QDate() << QTime(3, 30, 15, 500) << "03:30:15";
    // A null stamp reads as empty text and as a null QDate and a null QTime.
    QTest::newRow("null stamp") << "cast(null as timestamp)" << QDate() << QTime() << "";
}

// The column's kind decides which checks apply: a Time column gets no date check and asDate must
// throw, a Date column gets no time check, and only a Timestamp is compared part by part through
// asTimestamp.
void StatementTest::dateAndTimeReadAsStored() {
    QFETCH(QString, expression);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(QString, text);
    RecordingWindow window;
    TDM dm(testdb::kConsoleNeeds, window, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    dm.IBQ.setSelectSQL(QStringLiteral("select %1 as V from rdb$database").arg(expression));
    dm.IBQ.Open();
    // The alias V names the single column the select returns.
    const FieldValue v = dm.IBQ.FieldByName(QStringLiteral("V"));
    const ColumnKind kind = v.column()->kind();
    QCOMPARE(v.asString(), text);
    if (kind != ColumnKind::Time)
        QCOMPARE(v.asDate(), date);
    if (kind != ColumnKind::Date)
        QCOMPARE(v.asTime(), time);
    if (kind == ColumnKind::Timestamp) {
        QCOMPARE(v.asTimestamp().date, date);
        QCOMPARE(v.asTimestamp().time, time);
    }
    if (kind == ColumnKind::Date)
        QCOMPARE(v.asTimestamp(), (Timestamp{date, QTime(0, 0)}));
    if (kind == ColumnKind::Time)
        QVERIFY_THROWS_EXCEPTION(DbError, v.asDate());
}

QTEST_GUILESS_MAIN(StatementTest)
#include "test_data_statement.moc"
