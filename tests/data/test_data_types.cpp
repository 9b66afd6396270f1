// The types of Firebird 4 (time zones, INT128, NUMERIC up to 38 digits, DECFLOAT) read from
// the real server, whichever client library is loaded: exactly as text, and as typed values.
// On a server before 4.0 these types do not exist, and the tests say so and skip.

#include "DataTestDatabase.h"
#include "data/client/DbError.h"
#include "data/components/WholeTableRead.h"

#include <QTest>

#include <cmath>
#include <ctime>

using namespace fb;
using testdb::RecordingWindow;
using testdb::TestDatabase;

// Registers ColumnKind with Qt's meta-type system, so a data table can hold it in a column and
// QFETCH can take it back out.
Q_DECLARE_METATYPE(fb::ColumnKind)

namespace {

// A typed value written out field by field, so that a test sees each field, not a text
// made by the code under test.
QString typedForm(const FieldValue& v) {
    // The rendering is chosen by the column's kind. Any other kind falls through to the marker
    // text, so a wrong kind shows up as a plain mismatch in QCOMPARE.
    switch (v.column()->kind()) {
    case ColumnKind::Integer:
    // Integer and Decimal share one form: the unscaled digits, 'e', then the scale. For example,
    // NUMERIC(38,4) -0.5 has unscaled -5000 and scale -4, which gives "-5000e-4". INT128 and
    // scale-0 NUMERIC have scale 0, which gives "…e0".
    case ColumnKind::Decimal: {
        const Decimal d = v.asDecimal();
        return d.unscaled.toString() + QLatin1Char('e') + QString::number(d.scale);
    }
    case ColumnKind::DecFloat: {
        const DecFloat d = v.asDecFloat();
        // The sign is written for every class, NaN and zero included, so negative zero and -sNaN
        // can be told apart; the negative-zero row expects "-0e-5".
        const QString sign = d.negative ? QStringLiteral("-") : QStringLiteral("+");
        switch (d.kind) {
        case DecFloat::Class::Infinity:
            return sign + QStringLiteral("inf");
        case DecFloat::Class::QuietNaN:
            return sign + QStringLiteral("nan");
        case DecFloat::Class::SignalingNaN:
            return sign + QStringLiteral("snan");
        case DecFloat::Class::Finite:
            // A finite value keeps its coefficient as stored, trailing zeros included. '1.50' has
            // coefficient 150 and exponent -2, which gives "+150e-2", not "+15e-1".
            return sign + d.coefficient.toString() + QLatin1Char('e') + QString::number(d.exponent);
        }
        // If d.kind matched none of the four classes, this leaves the outer switch and the
        // function returns the marker text.
        break;
    }
    case ColumnKind::TimestampTz: {
        const TimestampTz t = v.asTimestampTz();
        // QTime holds milliseconds, so zzz shows three decimals. A server value of .1234 appears
        // as .123, cut and not rounded.
        return t.date.toString(Qt::ISODate) + QLatin1Char('T') +
               t.time.toString(QStringLiteral("hh:mm:ss.zzz")) + QLatin1Char(' ') + t.zone;
    }
    case ColumnKind::TimeTz: {
        const TimeTz t = v.asTimeTz();
        return t.time.toString(QStringLiteral("hh:mm:ss.zzz")) + QLatin1Char(' ') + t.zone;
    }
    default:
        break;
    }
    return QStringLiteral("(no typed form)");
}

} // namespace

// Each slot runs against one real database made in initTestCase and opens its own connection
// through connect(). init skips every slot when the server is older than 4.0.
class TypesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void valuesReadExactly_data();
    void valuesReadExactly();
    void olderKinKeepTheirOwnKinds();
    void wideNumbersAsSmallerTypes();
    void storedZonesThroughTheMonitorsRead();
    void procedureResultAsText_data();
    void procedureResultAsText();

private:
    std::unique_ptr<TDM> connect();
    // Created once per run and shared by all slots; the procedure test adds objects to it.
    std::unique_ptr<TestDatabase> db_;
    RecordingWindow window_;
    // Stays 0 until initTestCase reads the attached server's major version; init compares it with
    // 4.
    int serverVersion_ = 0;
};

// TZ is set and tzset called before the database is created or any local time is read, so all
// later local-time conversions use Sofia's zone, with its daylight saving changes.
void TypesTest::initTestCase() {
    // A workstation zone unlike the values' zones, with daylight saving time.
    qputenv("TZ", "Europe/Sofia");
    // tzset makes the C runtime reread TZ; without it the process keeps the zone it started with.
    tzset();
    db_ = datatest::createDatabase(QStringLiteral("data_types"));
    serverVersion_ = db_->attach()->serverMajorVersion();
    // A server below 3 fails the whole run here. A 3.x server passes, and init then skips each
    // test.
    QVERIFY(serverVersion_ >= 3);
}

// This runs before every test function and every data row, so on a 3.x server each row is reported
// as skipped instead of failing on unknown type names.
void TypesTest::init() {
    if (serverVersion_ < 4)
        QSKIP("the server has no Firebird 4 types");
}

// Each call builds a fresh TDM from the test database's connection settings and opens its IBD
// database before handing it over. Callers own the returned object.
std::unique_ptr<TDM> TypesTest::connect() {
    auto dm =
        std::make_unique<TDM>(testdb::kConsoleNeeds, window_, testdb::settingsFor(db_->connectionName()));
    dm->IBD.Open();
    return dm;
}

// Each row gives an SQL expression, the kind the column must report, the exact asString text and
// the typedForm rendering.
void TypesTest::valuesReadExactly_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<ColumnKind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typed");
    const auto row = [](const char* name, const char* expression, ColumnKind kind, const char* text,
                        const char* typed) {
        QTest::newRow(name) << QString::fromLatin1(expression) << kind << QString::fromLatin1(text)
                            << QString::fromLatin1(typed);
    };
    using K = ColumnKind;
    // The INT128 rows cover zero, -1 and both ends of the signed 128-bit range, 2^127-1 and
    // -2^127, as text and as unscaled value with scale 0.
    row("int128 zero", "cast(0 as int128)", K::Integer, "0", "0e0");
    row("int128 -1", "cast(-1 as int128)", K::Integer, "-1", "-1e0");
    row("int128 max", "cast(170141183460469231731687303715884105727 as int128)", K::Integer,
        "170141183460469231731687303715884105727", "170141183460469231731687303715884105727e0");
    row("int128 min", "cast(-170141183460469231731687303715884105728 as int128)", K::Integer,
        "-170141183460469231731687303715884105728", "-170141183460469231731687303715884105728e0");
    // NUMERIC(38) with no scale is expected to report Integer, the same as INT128, not Decimal.
    row("numeric(38) max digits", "cast(99999999999999999999999999999999999999 as numeric(38))", K::Integer,
        "99999999999999999999999999999999999999", "99999999999999999999999999999999999999e0");
    // Decimal text shows every digit of the scale: zero at scale 4 reads "0.0000", and its typed
    // form keeps the unscaled 0 with exponent -4.
    row("numeric(38,4) zero", "cast(0 as numeric(38,4))", K::Decimal, "0.0000", "0e-4");
    row("numeric(38,4) -0.5", "cast(-0.5 as numeric(38,4))", K::Decimal, "-0.5000", "-5000e-4");
    row("numeric(38,4) min", "cast(-9999999999999999999999999999999999.9999 as numeric(38,4))", K::Decimal,
        "-9999999999999999999999999999999999.9999", "-99999999999999999999999999999999999999e-4");
    row("numeric(38,38)", "cast('0.00000000000000000000000000000000000001' as numeric(38,38))", K::Decimal,
        "0.00000000000000000000000000000000000001", "1e-38");
    row("decimal(22,2)", "cast('-12345678901234567890.12' as decimal(22,2))", K::Decimal,
        "-12345678901234567890.12", "-1234567890123456789012e-2");
    // The text follows the stored exponent. '1E+3' stays "1E+3" rather than "1000". Plain notation
    // goes down to 1E-6 ("0.000001") and turns scientific at 1E-7. Negative zero with exponent -5
    // reads "-0.00000".
    row("decfloat16 zero", "cast(0 as decfloat(16))", K::DecFloat, "0", "+0e0");
    row("decfloat16 trailing zero", "cast('1.50' as decfloat(16))", K::DecFloat, "1.50", "+150e-2");
    row("decfloat16 exponent", "cast('1E+3' as decfloat(16))", K::DecFloat, "1E+3", "+1e3");
    row("decfloat16 plain at 1E-6", "cast('0.000001' as decfloat(16))", K::DecFloat, "0.000001", "+1e-6");
    row("decfloat16 scientific below", "cast('0.0000001' as decfloat(16))", K::DecFloat, "1E-7", "+1e-7");
    row("decfloat16 negative zero", "cast('-0E-5' as decfloat(16))", K::DecFloat, "-0.00000", "-0e-5");
    // The largest DECFLOAT(16) is sixteen nines times 10^369, written 9.999999999999999E+384. The
    // smallest magnitude is 1E-398.
    row("decfloat16 max", "cast('9.999999999999999E+384' as decfloat(16))", K::DecFloat,
        "9.999999999999999E+384", "+9999999999999999e369");
    row("decfloat16 smallest", "cast('-1E-398' as decfloat(16))", K::DecFloat, "-1E-398", "-1e-398");
    row("decfloat16 16 digits", "cast('-1.234567890123456E-383' as decfloat(16))", K::DecFloat,
        "-1.234567890123456E-383", "-1234567890123456e-398");
    // A NaN written without a sign reads as positive in the typed form; only the text spells the
    // class as the server does.
    row("decfloat16 NaN", "cast('NaN' as decfloat(16))", K::DecFloat, "NaN", "+nan");
    row("decfloat16 -Infinity", "cast('-Infinity' as decfloat(16))", K::DecFloat, "-Infinity", "-inf");
    row("decfloat34 max", "cast('9.999999999999999999999999999999999E+6144' as decfloat(34))", K::DecFloat,
        "9.999999999999999999999999999999999E+6144", "+9999999999999999999999999999999999e6111");
    row("decfloat34 smallest", "cast('1E-6176' as decfloat(34))", K::DecFloat, "1E-6176", "+1e-6176");
    row("decfloat34 34 digits", "cast('-1234567890123456789012345678901234' as decfloat(34))", K::DecFloat,
        "-1234567890123456789012345678901234", "-1234567890123456789012345678901234e0");
    row("decfloat34 Infinity", "cast('Infinity' as decfloat(34))", K::DecFloat, "Infinity", "+inf");
    row("decfloat34 sNaN", "cast('-sNaN' as decfloat(34))", K::DecFloat, "-sNaN", "-snan");
    // 29 March 2026: Sofia's clocks go from 03:00 to 04:00; 25 October: from 04:00 back to 03:00.
    row("stamp before the clock change",
        "cast('2026-03-29 02:30:00 Europe/Sofia' as timestamp with time zone)", K::TimestampTz,
        "29.03.2026 02:30:00 Europe/Sofia", "2026-03-29T02:30:00.000 Europe/Sofia");
    // The text shows whole seconds and drops .1234. The typed form keeps milliseconds, .123.
    row("stamp after the clock change",
        "cast('2026-03-29 04:30:15.1234 Europe/Sofia' as timestamp with time zone)", K::TimestampTz,
        "29.03.2026 04:30:15 Europe/Sofia", "2026-03-29T04:30:15.123 Europe/Sofia");
    // A wall-clock time inside the skipped hour is moved forward by the server, so 03:30 is read
    // back as 04:30.
    row("stamp in the skipped hour, as the server keeps it",
        "cast('2026-03-29 03:30:00 Europe/Sofia' as timestamp with time zone)", K::TimestampTz,
        "29.03.2026 04:30:00 Europe/Sofia", "2026-03-29T04:30:00.000 Europe/Sofia");
    // 00:30 UTC under the summer offset and 01:30 UTC under the winter offset both show 03:30 in
    // Sofia. Neither the text nor the typed form tells these two moments apart.
    row("repeated hour, first", "timestamp '2026-10-25 00:30:00 UTC' at time zone 'Europe/Sofia'",
        K::TimestampTz, "25.10.2026 03:30:00 Europe/Sofia", "2026-10-25T03:30:00.000 Europe/Sofia");
    row("repeated hour, second", "timestamp '2026-10-25 01:30:00 UTC' at time zone 'Europe/Sofia'",
        K::TimestampTz, "25.10.2026 03:30:00 Europe/Sofia", "2026-10-25T03:30:00.000 Europe/Sofia");
    // 12:00 UTC in New York's summer zone, four hours behind UTC, reads as 08:00 with the region
    // name kept.
    row("stamp in another region", "timestamp '2026-07-01 12:00:00 UTC' at time zone 'America/New_York'",
        K::TimestampTz, "01.07.2026 08:00:00 America/New_York", "2026-07-01T08:00:00.000 America/New_York");
    // An offset zone is kept as the written offset, not replaced by a region or converted to UTC.
    row("stamp by positive offset", "cast('2026-06-30 23:59:59.9999 +05:30' as timestamp with time zone)",
        K::TimestampTz, "30.06.2026 23:59:59 +05:30", "2026-06-30T23:59:59.999 +05:30");
    row("stamp by negative offset", "cast('2026-01-01 00:00:00 -03:00' as timestamp with time zone)",
        K::TimestampTz, "01.01.2026 00:00:00 -03:00", "2026-01-01T00:00:00.000 -03:00");
    // TIME WITH TIME ZONE text shows whole seconds only: .5 is dropped there but kept as .500 in
    // the typed form.
    row("time by offset", "cast('03:30:15.5 +05:30' as time with time zone)", K::TimeTz, "03:30:15 +05:30",
        "03:30:15.500 +05:30");
    row("time by region", "cast('23:59:59.9999 Europe/Sofia' as time with time zone)", K::TimeTz,
        "23:59:59 Europe/Sofia", "23:59:59.999 Europe/Sofia");
    row("time at the far offset", "cast('00:00:00 -12:00' as time with time zone)", K::TimeTz,
        "00:00:00 -12:00", "00:00:00.000 -12:00");
}

// Each row selects its expression from rdb$database on a fresh connection and reads the single
// column V.
void TypesTest::valuesReadExactly() {
    QFETCH(QString, expression);
    QFETCH(ColumnKind, kind);
    QFETCH(QString, text);
    QFETCH(QString, typed);
    auto dm = connect();
    dm->IBQ.setSelectSQL(QStringLiteral("select %1 as V from rdb$database").arg(expression));
    dm->IBQ.Open();
    const FieldValue v = dm->IBQ.FieldByName(QStringLiteral("V"));
    QCOMPARE(v.column()->kind(), kind);
    // The column must not come back as text, so the expected text has to be formatted from the
    // typed value on the client.
    QVERIFY(!v.column()->isText());
    QCOMPARE(v.asString(), text);
    QCOMPARE(typedForm(v), typed);
    if (kind == ColumnKind::TimestampTz) {
        const TimestampTz t = v.asTimestampTz();
        // asTimestamp drops the zone and keeps the wall clock of the value's own zone. The New
        // York row gives 08:00, not the time in the workstation's Sofia zone.
        QCOMPARE(v.asTimestamp(), (Timestamp{t.date, t.time}));
        // As a moment: in its own zone, whatever the workstation's zone.
        QVERIFY(t.timeZone().isValid());
        // This must hold even for the skipped-hour and repeated-hour rows. The time of day matches
        // the stored wall clock only when the QDateTime is built in the value's zone rather than
        // the workstation's.
        QVERIFY(t.toDateTime().isValid());
        QCOMPARE(t.toDateTime().time(), t.time);
    }
    // asTime is the wall-clock time of a zoned time with the zone dropped.
    if (kind == ColumnKind::TimeTz)
        QCOMPARE(v.asTime(), v.asTimeTz().time);
}

void TypesTest::olderKinKeepTheirOwnKinds() {
    // With a client library before 4.0 the new types travel as their older kin; the columns
    // that really are of the older types must keep their kinds and values, in one statement
    // with the new ones and in the next statement.
    auto dm = connect();
    dm->IBQ.setSelectSQL(QStringLiteral(
        "select cast(7 as bigint) B, cast(1.25 as double precision) F, "
        "cast('2026-03-29 03:30:15' as timestamp) S, cast('03:30:15' as time) T, cast(-1.25 as "
        "numeric(18,2)) N, "
        "cast(7 as int128) I, cast(-1.25 as numeric(38,2)) N38, cast(1.25 as decfloat(16)) D16, "
        "cast(1.25 as decfloat(34)) D34, cast('2026-03-29 04:30:15 +02:00' as timestamp with time zone) STZ, "
        "cast('03:30:15 +02:00' as time with time zone) TTZ from rdb$database"));
    dm->IBQ.Open();
    // The new types must report their own kinds in the same statement as their older kin.
    const std::pair<const char*, ColumnKind> kinds[] = {
        {"B", ColumnKind::Integer},       {"F", ColumnKind::Float},      {"S", ColumnKind::Timestamp},
        {"T", ColumnKind::Time},          {"N", ColumnKind::Decimal},    {"I", ColumnKind::Integer},
        {"N38", ColumnKind::Decimal},     {"D16", ColumnKind::DecFloat}, {"D34", ColumnKind::DecFloat},
        {"STZ", ColumnKind::TimestampTz}, {"TTZ", ColumnKind::TimeTz},
    };
    for (const auto& [name, kind] : kinds)
        QVERIFY2(dm->IBQ.FieldByName(QString::fromLatin1(name)).column()->kind() == kind, name);
    QCOMPARE(dm->IBQ.FieldByName(QStringLiteral("B")).asInt64(), 7);
    QCOMPARE(dm->IBQ.FieldByName(QStringLiteral("F")).asDouble(), 1.25);
    // S falls in Sofia's skipped hour but has no zone, so 03:30:15 comes back unchanged. This
    // differs from the zoned row in valuesReadExactly, which is shifted to 04:30.
    QCOMPARE(dm->IBQ.FieldByName(QStringLiteral("S")).asString(), QStringLiteral("29.03.2026 03:30:15"));
    QCOMPARE(dm->IBQ.FieldByName(QStringLiteral("N")).asString(), QStringLiteral("-1.25"));
    QCOMPARE(dm->IBQ.FieldByName(QStringLiteral("N38")).asString(), QStringLiteral("-1.25"));
    QCOMPARE(dm->IBQ.FieldByName(QStringLiteral("D34")).asString(), QStringLiteral("1.25"));
    QCOMPARE(dm->IBQ.FieldByName(QStringLiteral("STZ")).asString(),
             QStringLiteral("29.03.2026 04:30:15 +02:00"));
    // The first result is closed before the next statement is set. The second statement reuses the
    // names F, S and B with different types, to check that kinds are not carried over by column
    // name.
    dm->IBQ.Close();
    dm->IBQ.setSelectSQL(QStringLiteral("select cast(2.5 as double precision) F, current_timestamp S, "
                                        "cast(9 as bigint) B from rdb$database"));
    dm->IBQ.Open();
    QCOMPARE(dm->IBQ.FieldByName(QStringLiteral("F")).column()->kind(), ColumnKind::Float);
    QCOMPARE(dm->IBQ.FieldByName(QStringLiteral("F")).asDouble(), 2.5);
    // On 4.0 CURRENT_TIMESTAMP is a TIMESTAMP WITH TIME ZONE, so S must now report TimestampTz
    // even though S was a plain timestamp one statement earlier.
    QCOMPARE(dm->IBQ.FieldByName(QStringLiteral("S")).column()->kind(), ColumnKind::TimestampTz);
    QCOMPARE(dm->IBQ.FieldByName(QStringLiteral("B")).column()->kind(), ColumnKind::Integer);
}

void TypesTest::wideNumbersAsSmallerTypes() {
    auto dm = connect();
    dm->IBQ.setSelectSQL(QStringLiteral(
        "select cast(-9223372036854775808 as int128) LOW, cast(9223372036854775808 as int128) PAST, "
        "cast(-2.5 as numeric(38,1)) HALF, cast(2.4999 as numeric(38,4)) BELOW, cast('NaN' as decfloat(16)) "
        "NAN, cast('1.5' as decfloat(34)) D from rdb$database"));
    dm->IBQ.Open();
    const auto field = [&](const char* name) { return dm->IBQ.FieldByName(QString::fromLatin1(name)); };
    // -2^63 is exactly the smallest qint64 and converts. 2^63 is one past the largest and must
    // throw rather than wrap or clamp.
    QCOMPARE(field("LOW").asInt64(), std::numeric_limits<qint64>::min());
    QVERIFY_THROWS_EXCEPTION(DbError, field("PAST").asInt64());
    QCOMPARE(field("HALF").asInt64(), -3); // half away from zero, as for the smaller types
    // 2.4999 is below half, so it rounds toward zero to 2.
    QCOMPARE(field("BELOW").asInt64(), 2);
    // A type asked of a column of another kind is an error, not a guess.
    QVERIFY_THROWS_EXCEPTION(DbError, field("NAN").asInt64());
    QVERIFY_THROWS_EXCEPTION(DbError, field("D").asInt64());
    QVERIFY_THROWS_EXCEPTION(DbError, field("D").asDouble());
    // A NUMERIC(38,1) refuses asDouble even though -2.5 is exact in a double.
    QVERIFY_THROWS_EXCEPTION(DbError, field("HALF").asDouble());
    QVERIFY_THROWS_EXCEPTION(DbError, field("D").asTimestampTz());
    QVERIFY_THROWS_EXCEPTION(DbError, field("LOW").asDecFloat());
}

void TypesTest::storedZonesThroughTheMonitorsRead() {
    // A log table made on 4.0, its stamp filled by CURRENT_TIMESTAMP; read as the monitor reads.
    db_->exec(QStringList{
        QStringLiteral("create table LOG4 (LOG_ID integer not null primary key, LOG_MSG varchar(100), "
                       "LOG_TS timestamp with time zone default current_timestamp, AMOUNT numeric(38,2), "
                       "RATE decfloat(34))"),
        QStringLiteral(
            "insert into LOG4 values (1, 'Sofia, summer', "
            "'2026-07-01 10:00:00 Europe/Sofia', 12345678901234567890123456789012345.67, 1.95583)"),
        QStringLiteral("insert into LOG4 values (2, 'offset', '2026-12-31 23:59:59 -03:00', -0.01, 'NaN')"),
        QStringLiteral("insert into LOG4 (LOG_ID, LOG_MSG) values (3, 'now')"),
    });
    auto dm = connect();
    // The data set runs on the connection's database and transaction. readWholeTable must fetch
    // every row before RecordCount is asked, and rows are then read by index in LOG_ID order.
    TIBDataSet set(dm->IBD, dm->IBT);
    set.setSelectSQL(QStringLiteral("select * from LOG4 order by LOG_ID"));
    readWholeTable(set, dm->IBT);
    QCOMPARE(set.RecordCount(), 3);
    const int ts = set.FieldIndex(QStringLiteral("LOG_TS"));
    QCOMPARE(set.columnInfo(ts).kind(), ColumnKind::TimestampTz);
    QCOMPARE(set.value(0, ts).asString(), QStringLiteral("01.07.2026 10:00:00 Europe/Sofia"));
    QCOMPARE(set.value(1, ts).asString(), QStringLiteral("31.12.2026 23:59:59 -03:00"));
    const int amount = set.FieldIndex(QStringLiteral("AMOUNT"));
    // Thirty-seven digits at scale 2 come back exactly, with no trip through a double.
    QCOMPARE(set.value(0, amount).asString(), QStringLiteral("12345678901234567890123456789012345.67"));
    QCOMPARE(set.value(1, amount).asString(), QStringLiteral("-0.01"));
    const int rate = set.FieldIndex(QStringLiteral("RATE"));
    QCOMPARE(set.value(0, rate).asString(), QStringLiteral("1.95583"));
    QCOMPARE(set.value(1, rate).asString(), QStringLiteral("NaN"));
    // CURRENT_TIMESTAMP: the server's clock in the session's zone, shown in that zone.
    const TimestampTz now = set.value(2, ts).asTimestampTz();
    QString sessionZone;
    // The callback runs for each fetched row; the single row sets sessionZone.
    dm->RunStatement(
        QStringLiteral("select rdb$get_context('SYSTEM', 'SESSION_TIMEZONE') as Z from rdb$database"), {},
        [&](TIBSQL& q) { sessionZone = q.FieldByName(QStringLiteral("Z")).asString(); });
    // The zone name must equal the session zone exactly, whether the server reports a region or an
    // offset.
    QCOMPARE(now.zone, sessionZone);
    const QDateTime stamped = now.toDateTime();
    QVERIFY2(stamped.isValid(), qPrintable(now.zone));
    // The one-hour bound allows for clock difference between server and workstation. A stamp
    // placed in the wrong zone would usually miss by whole hours.
    QVERIFY(std::abs(stamped.secsTo(QDateTime::currentDateTimeUtc())) < 3600);
}

// value is the SQL literal assigned inside the procedure, quoted where the type is given as a
// string.
void TypesTest::procedureResultAsText_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("numeric(38,4)") << "numeric(38,4)"
                                   << "-1234567890123456789012345678901234.5678"
                                   << "-1234567890123456789012345678901234.5678";
    QTest::newRow("int128") << "int128"
                            << "-170141183460469231731687303715884105728"
                            << "-170141183460469231731687303715884105728";
    QTest::newRow("decfloat(34)") << "decfloat(34)"
                                  << "'1.000000000000000000000000000000001E-6000'"
                                  << "1.000000000000000000000000000000001E-6000";
    // The .5 second is dropped from the text, and the region name is kept even in the repeated
    // hour.
    QTest::newRow("timestamp with time zone") << "timestamp with time zone"
                                              << "'2026-10-25 03:30:00.5 Europe/Sofia'"
                                              << "25.10.2026 03:30:00 Europe/Sofia";
}

void TypesTest::procedureResultAsText() {
    // A selectable procedure's ARESULT of the type, read as text through the run-statement pattern.
    QFETCH(QString, type);
    QFETCH(QString, value);
    QFETCH(QString, text);
    // Non-word characters are removed from the data tag to make a valid name. "numeric(38,4)"
    // becomes RESULT_numeric384 and "timestamp with time zone" becomes
    // RESULT_timestampwithtimezone.
    const QString name =
        QStringLiteral("RESULT_%1").arg(QTest::currentDataTag()).remove(QRegularExpression("\\W"));
    // CREATE OR ALTER lets the procedure be defined again under the same name without dropping it
    // first.
    db_->exec(QStringLiteral(
                  "create or alter procedure %1 returns (ARESULT %2) as begin ARESULT = %3; suspend; end")
                  .arg(name, type, value));
    auto dm = connect();
    QString shown;
    // The procedure suspends once, so the callback sets shown from one row; the empty braces pass
    // no parameters.
    dm->RunStatement(QStringLiteral("select ARESULT from %1").arg(name), {},
                     [&](TIBSQL& q) { shown = q.FieldByName(QStringLiteral("ARESULT")).asString(); });
    QCOMPARE(shown, text);
}

// Builds a main without a GUI application object, running every private slot in declaration order.
QTEST_GUILESS_MAIN(TypesTest)
#include "test_data_types.moc"
