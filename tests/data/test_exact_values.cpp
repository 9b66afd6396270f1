// The value types of the wide and zoned columns, on their own: the edges that the server's
// values (test_data_types) cannot reach or must not be trusted to reach.

#include "data/client/DecFloat.h"
#include "data/client/Int128.h"
#include "data/client/ZonedTime.h"

#include <QTest>

using namespace fb;

// Exercises the Int128, Decimal, DecFloat and zoned-time value types directly from text, with no
// database or connection involved.
class ExactValuesTest : public QObject {
    Q_OBJECT
private slots:
    void int128Text_data();
    void int128Text();
    void int128Arithmetic();
    void decimalRounding_data();
    void decimalRounding();
    void decFloatText_data();
    void decFloatText();
    void zonedText_data();
    void zonedText();
    void zonedTextRefused_data();
    void zonedTextRefused();
};

// back is the canonical text expected after a round trip; an empty back means fromString must
// return nullopt.
void ExactValuesTest::int128Text_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("back"); // empty: refused
    QTest::newRow("zero") << "0"
                          << "0";
    // Minus zero, a plus sign and leading zeros all normalize away in the canonical text.
    QTest::newRow("minus zero") << "-0"
                                << "0";
    QTest::newRow("plus sign") << "+42"
                               << "42";
    QTest::newRow("leading zeros") << "-000123"
                                   << "-123";
    QTest::newRow("max") << "170141183460469231731687303715884105727"
                         << "170141183460469231731687303715884105727";
    QTest::newRow("min") << "-170141183460469231731687303715884105728"
                         << "-170141183460469231731687303715884105728";
    // One past either end of the signed range is refused rather than wrapped; 2^128 is refused as
    // well.
    QTest::newRow("past max") << "170141183460469231731687303715884105728"
                              << "";
    QTest::newRow("past min") << "-170141183460469231731687303715884105729"
                              << "";
    QTest::newRow("past 128 bits") << "340282366920938463463374607431768211456"
                                   << "";
    // The empty text and a lone sign have no digits and are refused.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("sign alone") << "-"
                                << "";
    QTest::newRow("letter") << "12a"
                            << "";
    // A decimal point is refused: Int128 takes integers only.
    QTest::newRow("point") << "1.5"
                           << "";
}

void ExactValuesTest::int128Text() {
    QFETCH(QString, text);
    QFETCH(QString, back);
    const std::optional<Int128> v = Int128::fromString(text);
    // Refusal must match an empty back exactly, and any accepted text must round-trip to back.
    QCOMPARE(v.has_value(), !back.isEmpty());
    if (v)
        QCOMPARE(v->toString(), back);
}

void ExactValuesTest::int128Arithmetic() {
    // Past the 64-bit range on either side, and at its ends.
    const Int128 twoTo64 = *Int128::fromString(u"18446744073709551616");
    const Int128 minusTwoTo64 = *Int128::fromString(u"-18446744073709551616");
    QVERIFY(minusTwoTo64 < Int128(-1));
    QVERIFY(Int128(-1) < Int128(0));
    QVERIFY(Int128(std::numeric_limits<qint64>::max()) < twoTo64);
    // The smallest qint64 fits. One below it, and 2^63 above the largest, do not.
    QVERIFY(Int128(std::numeric_limits<qint64>::min()).fitsInt64());
    QVERIFY(!Int128::fromString(u"-9223372036854775809")->fitsInt64());
    QVERIFY(!Int128::fromString(u"9223372036854775808")->fitsInt64());
    // Saturation clamps to the nearer qint64 end: 2^64 gives the largest value and -2^64 gives the
    // smallest.
    QCOMPARE(twoTo64.toInt64Saturated(), std::numeric_limits<qint64>::max());
    QCOMPARE(minusTwoTo64.toInt64Saturated(), std::numeric_limits<qint64>::min());
    // 2^64 is exactly representable as a double. -2^127 is too, and its shortest printed form is
    // -1.7014118346046923e38.
    QCOMPARE(twoTo64.toDouble(), 18446744073709551616.0);
    QCOMPARE(Int128::min().toDouble(), -1.7014118346046923e38);
}

// The scale is the exponent of the last digit, so -1 means one decimal; rounded is the nearest
// integer.
void ExactValuesTest::decimalRounding_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("rounded");
    // Halves round away from zero on both signs: 2.5 gives 3 and -2.5 gives -3.
    QTest::newRow("half up") << "2.5" << -1 << "3";
    QTest::newRow("half down, negative") << "-2.5" << -1 << "-3";
    QTest::newRow("below half") << "2.4999" << -4 << "2";
    // The first dropped digit is 4, so the result is 0. Rounding digit by digit would carry the
    // nines up to 1.
    QTest::newRow("only the first decimal decides")
        << "-0.4999999999999999999999999999999999999" << -37 << "0";
    // Thirty-eight nines with 38 decimals round up across the point to 1.
    QTest::newRow("38 digits, 38 decimals") << "0.99999999999999999999999999999999999999" << -38 << "1";
    // The unscaled value here is 2^127-1, the largest Int128. Rounding divides it down to ...573,
    // which must come out without overflow.
    QTest::newRow("rounds to max") << "17014118346046923173168730371588410572.7" << -1
                                   << "17014118346046923173168730371588410573";
    // At scale 0 rounding leaves the value, here -2^127, unchanged.
    QTest::newRow("no decimals") << "-170141183460469231731687303715884105728" << 0
                                 << "-170141183460469231731687303715884105728";
}

void ExactValuesTest::decimalRounding() {
    QFETCH(QString, text);
    QFETCH(int, scale);
    QFETCH(QString, rounded);
    const std::optional<Decimal> d = Decimal::fromString(text, scale);
    QVERIFY(d);
    QCOMPARE(d->toString(), text);
    QCOMPARE(d->rounded().toString(), rounded);
    // A text whose decimals do not match the scale is not that number.
    QVERIFY(!Decimal::fromString(text, scale - 1));
}

void ExactValuesTest::decFloatText_data() {
    // Read as written: every digit, trailing zeros too, and the exponent of the last one.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parts"); // sign, coefficient, exponent; empty: refused
    QTest::newRow("integer") << "123"
                             << "+123e0";
    // The trailing zero stays in the coefficient: -12.30 is 1230 times 10^-2.
    QTest::newRow("point inside") << "-12.30"
                                  << "-1230e-2";
    // Leading zeros drop out of the coefficient but not the exponent: 0.0012 is 12 times 10^-4.
    QTest::newRow("leading zero") << "0.0012"
                                  << "+12e-4";
    QTest::newRow("lower case exponent") << "1e3"
                                         << "+1e3";
    // The digits after the point lower the written exponent: 1.23E+5 is 123 times 10^3.
    QTest::newRow("scientific with point") << "1.23E+5"
                                           << "+123e3";
    QTest::newRow("negative exponent") << "123E-8"
                                       << "+123e-8";
    // Zero keeps its exponent, so 0E+2 is not the same reading as 0.
    QTest::newRow("zero with exponent") << "0E+2"
                                        << "+0e2";
    QTest::newRow("34 digits") << "-1234567890123456789012345678901234"
                               << "-1234567890123456789012345678901234e0";
    // Class names are accepted in mixed case and short forms: "-Inf", "nan" and "-sNaN".
    QTest::newRow("infinity") << "-Inf"
                              << "-inf";
    QTest::newRow("quiet NaN") << "nan"
                               << "+nan";
    QTest::newRow("signaling NaN") << "-sNaN"
                                   << "-snan";
    // Thirty-five digits exceed a 34-digit coefficient and are refused, not rounded.
    QTest::newRow("35 digits") << "12345678901234567890123456789012345"
                               << "";
    QTest::newRow("two points") << "1.2.3"
                                << "";
    QTest::newRow("no digits") << "E5"
                               << "";
}

void ExactValuesTest::decFloatText() {
    QFETCH(QString, text);
    QFETCH(QString, parts);
    const std::optional<DecFloat> v = DecFloat::fromString(text);
    QCOMPARE(v.has_value(), !parts.isEmpty());
    if (!v)
        return;
    // The rendering matches typedForm in test_data_types, so both files compare the same fields.
    QString read = v->negative ? QStringLiteral("-") : QStringLiteral("+");
    switch (v->kind) {
    case DecFloat::Class::Infinity:
        read += QStringLiteral("inf");
        break;
    case DecFloat::Class::QuietNaN:
        read += QStringLiteral("nan");
        break;
    case DecFloat::Class::SignalingNaN:
        read += QStringLiteral("snan");
        break;
    case DecFloat::Class::Finite:
        read += v->coefficient.toString() + QLatin1Char('e') + QString::number(v->exponent);
        break;
    }
    QCOMPARE(read, parts);
}

void ExactValuesTest::zonedText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("timestamp");
    QTest::addColumn<QString>("read"); // to the millisecond, then the zone
    QTest::addColumn<int>("offset");   // of the zone from UTC, in seconds
    // The fourth decimal is cut, so .9999 becomes .999 and nothing carries into the next second or
    // day.
    QTest::newRow("stamp, the fourth decimal cut")
        << "2026-06-30 23:59:59.9999 +05:30" << true << "2026-06-30T23:59:59.999 +05:30" << 19800;
    // .1235 gives .123, not .124: the digit is cut, not rounded.
    QTest::newRow("stamp, cut, not rounded")
        << "2026-03-29 04:30:15.1235 +00:00" << true << "2026-03-29T04:30:15.123 +00:00" << 0;
    QTest::newRow("stamp without decimals")
        << "2026-01-01 00:00:00 -03:00" << true << "2026-01-01T00:00:00.000 -03:00" << -10800;
    QTest::newRow("time, one decimal") << "03:30:15.5 +05:45" << false << "03:30:15.500 +05:45" << 20700;
    QTest::newRow("time at the far offset")
        << "23:59:59.9999 -12:00" << false << "23:59:59.999 -12:00" << -43200;
}

void ExactValuesTest::zonedText() {
    QFETCH(QString, text);
    QFETCH(bool, timestamp);
    QFETCH(QString, read);
    QFETCH(int, offset);
    TimestampTz v;
    if (timestamp) {
        const std::optional<TimestampTz> t = TimestampTz::fromString(text);
        QVERIFY(t);
        v = *t;
    } else {
        const std::optional<TimeTz> t = TimeTz::fromString(text);
        QVERIFY(t);
        // A zoned time is put into a TimestampTz with a null date, so one formatting path and
        // timeZone() serve both kinds; the invalid date leaves out the date part.
        v = TimestampTz{QDate(), t->time, t->zone};
    }
    const QString date = v.date.isValid() ? v.date.toString(Qt::ISODate) + QLatin1Char('T') : QString();
    QCOMPARE(date + v.time.toString(QStringLiteral("hh:mm:ss.zzz")) + QLatin1Char(' ') + v.zone, read);
    const QTimeZone zone = v.timeZone();
    QVERIFY(zone.isValid());
    // The offset is checked at one fixed UTC moment; for the fixed-offset zones used here any
    // moment gives the same value.
    QCOMPARE(zone.offsetFromUtc(QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc())), offset);
}

void ExactValuesTest::zonedTextRefused_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("timestamp");
    // The rows refuse a missing zone, an out-of-range month or hour, more than four decimals, and
    // a date in front of a zoned time.
    QTest::newRow("no zone") << "2026-03-29 04:30:15.1234" << true;
    QTest::newRow("month 13") << "2026-13-01 00:00:00 UTC" << true;
    QTest::newRow("hour 24") << "2026-01-01 24:00:00 UTC" << true;
    QTest::newRow("five decimals") << "2026-01-01 00:00:00.12345 UTC" << true;
    QTest::newRow("time without zone") << "03:30:15.5000" << false;
    QTest::newRow("time with date") << "2026-01-01 03:30:15 UTC" << false;
}

void ExactValuesTest::zonedTextRefused() {
    QFETCH(QString, text);
    QFETCH(bool, timestamp);
    if (timestamp)
        QVERIFY(!TimestampTz::fromString(text));
    else
        QVERIFY(!TimeTz::fromString(text));
}

// Builds a main without a GUI application object, running every private slot in declaration order.
QTEST_GUILESS_MAIN(ExactValuesTest)
#include "test_exact_values.moc"
