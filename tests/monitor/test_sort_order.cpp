// The grid's sort against the server's own ORDER BY, for each kind of typed column: read in
// the server's order, the keys the grid sorts by must agree with the server's rank of every
// line, so that two values the server tells apart never sort as equal or the wrong way round
// (amounts that differ in their cents, INT128 past 64 bits, DECFLOAT fractions and specials,
// zoned moments by their instant). NaN is left out: the server's rank counts it equal to its
// neighbour, so there is no order to hold it to.

#include "TestDb.h"
#include "data/DataModule.h"
#include "data/client/Attachment.h"
#include "data/client/DbError.h"
#include "data/components/DataSetCells.h"
#include "data/components/WholeTableRead.h"
#include "monitor/core/SortKeys.h"

#include <QTest>

#include <ctime>

namespace {

int sign(qint64 v) {
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

} // namespace

class SortOrderTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void keysFollowTheServersOrder_data();
    void keysFollowTheServersOrder();

private:
    std::unique_ptr<testdb::TestDatabase> db_;
    testdb::RecordingWindow window_;
    int serverVersion_ = 0;
    int tables_ = 0;
};

void SortOrderTest::initTestCase() {
    // A workstation zone unlike the values' zones, with daylight saving time.
    qputenv("TZ", "Europe/Sofia");
    tzset();
    db_ = std::make_unique<testdb::TestDatabase>(QStringLiteral("sort_order"));
    serverVersion_ = db_->attach()->serverMajorVersion();
}

void SortOrderTest::keysFollowTheServersOrder_data() {
    QTest::addColumn<int>("since"); // the first server version with the type
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("values");
    const auto row = [](const char* name, int since, const char* type, QStringList values) {
        values << QStringLiteral("null");
        QTest::newRow(name) << since << QString::fromLatin1(type) << values;
    };
    row("bigint", 3, "bigint", {"-9223372036854775808", "9223372036854775807", "0", "-1", "42"});
    row("numeric(18,2): cents", 3, "numeric(18,2)", {"1.25", "1.20", "1.24", "-0.01", "0", "-0.50", "1.26"});
    row("numeric(9,4)", 3, "numeric(9,4)", {"0.0001", "0.0002", "-0.0001", "12345.6789"});
    row("double", 3, "double precision", {"0.1", "0.2", "-1e300", "1e300", "0.15", "-0.0", "0"});
    row("date", 3, "date", {"'2026-01-01'", "'1899-12-30'", "'2026-01-02'", "'0001-01-01'"});
    row("timestamp", 3, "timestamp",
        {"'2026-03-29 03:30:00'", "'2026-03-29 02:59:59.999'", "'2026-10-25 03:30:00'",
         "'2026-03-29 03:30:00.001'"});
    row("int128 past 64 bits", 4, "int128",
        {"170141183460469231731687303715884105727", "170141183460469231731687303715884105726",
         "-170141183460469231731687303715884105728", "9223372036854775808", "9223372036854775807", "0"});
    row("numeric(38,4)", 4, "numeric(38,4)",
        {"1.0001", "1.0002", "9999999999999999999999999999999999.9999",
         "9999999999999999999999999999999999.9998", "-0.0001", "0"});
    row("decfloat(34)", 4, "decfloat(34)",
        {"1.25", "1.2", "1.20", "1.24", "-0.01", "0", "'1E+6000'", "'-1E+6000'", "'Infinity'", "'-Infinity'",
         "0.1000000000000000000000000000000001", "0.1"});
    row("decfloat(16)", 4, "decfloat(16)", {"1.5", "1.4", "-2.5", "1234567890123456", "1234567890123455"});
    row("timestamp with time zone", 4, "timestamp with time zone",
        {"'2026-07-01 10:00:00 Europe/Sofia'", "'2026-07-01 09:00:00 Europe/Berlin'",
         "'2026-07-01 08:30:00 +00:00'", "'2026-07-01 06:59:59 -03:00'", "'2026-12-31 23:00:00 -03:00'",
         "'2027-01-01 01:00:00 +02:00'"});
    row("time with time zone", 4, "time with time zone",
        {"'10:00:00 +02:00'", "'09:00:00 +00:00'", "'08:30:00 -02:00'", "'23:30:00 +05:00'",
         "'01:00:00 +03:00'", "'12:00:00 Europe/Sofia'", "'10:30:00 Europe/London'",
         "'11:00:00 America/Sao_Paulo'"});
}

void SortOrderTest::keysFollowTheServersOrder() {
    QFETCH(int, since);
    QFETCH(QString, type);
    QFETCH(QStringList, values);
    if (serverVersion_ < since)
        QSKIP("the server has no such type");
    const QString table = QStringLiteral("S%1").arg(++tables_);
    QStringList statements{QStringLiteral("create table %1 (V %2)").arg(table, type)};
    for (const QString& value : values)
        statements << QStringLiteral("insert into %1 values (%2)").arg(table, value);
    try {
        db_->exec(statements);
    } catch (const fb::DbError& e) {
        QFAIL(qPrintable(e.message()));
    }

    fb::TDM dm(testdb::kConsoleNeeds, window_, testdb::settingsFor(db_->connectionName()));
    dm.IBD.Open();
    fb::TIBDataSet set(dm.IBD, dm.IBT);
    set.setSelectSQL(
        QStringLiteral("select V, dense_rank() over (order by V) as R from %1 order by V").arg(table));
    fb::TDataSource source(&set);
    source.RawText = fb::readWholeTable(set, dm.IBT);
    fb::DataSetCells rows(source);
    rows.refreshColumns();
    QCOMPARE(rows.rowCount(), values.size());
    QVERIFY(rows.order(0) != fb::GridCells::Order::Text);
    const monitor::SortKeys keys(rows.rowCount(), [&](int row) { return rows.key(row, 0); });
    const auto rank = [&](int row) { return qint64(std::get<fb::ExactKey>(rows.key(row, 1))); };
    for (int a = 0; a < rows.rowCount(); ++a)
        for (int b = 0; b < rows.rowCount(); ++b) {
            const int expected = sign(rank(a) - rank(b));
            QVERIFY2(sign(keys.compare(a, b)) == expected,
                     qPrintable(QStringLiteral("%1 against %2: the server says %3")
                                    .arg(rows.text(a, 0), rows.text(b, 0))
                                    .arg(expected)));
        }
}

QTEST_GUILESS_MAIN(SortOrderTest)
#include "test_sort_order.moc"
