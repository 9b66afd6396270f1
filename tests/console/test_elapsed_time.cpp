/*
 * Table-driven checks that console::elapsedText and console::runningTimeText turn a millisecond
 * count into minutes:seconds text, with hours put in front only from one hour up and never capped
 * at a day, and with elapsedText adding three-digit milliseconds. Each *_data function fills rows
 * that the matching slot fetches by column name, and runningTime also checks that the shorter text
 * is a prefix of the longer one.
 */
#include "console/core/ElapsedTime.h"

#include <QTest>

class ElapsedTimeTest : public QObject {
    Q_OBJECT
private slots:
    void text_data();
    void text();
    void runningTime_data();
    void runningTime();
};

void ElapsedTimeTest::text_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("expected");
    // Builds a millisecond count from its parts; for example, at(1, 5, 7, 250) = ((60 + 5) * 60 +
    // 7) * 1000 + 250 = 3907250.
    auto at = [](qint64 h, qint64 m, qint64 s, qint64 ms) { return ((h * 60 + m) * 60 + s) * 1000 + ms; };
    QTest::newRow("zero") << at(0, 0, 0, 0) << "00:00:000";
    QTest::newRow("2 min 3.004 s") << at(0, 2, 3, 4) << "02:03:004";
    QTest::newRow("just below an hour") << at(0, 59, 59, 999) << "59:59:999";
    QTest::newRow("one hour") << at(1, 0, 0, 0) << "1:00:00:000";
    QTest::newRow("1 h 5 min 7.250 s") << at(1, 5, 7, 250) << "1:05:07:250";
    QTest::newRow("1 h 2 min 3.004 s") << at(1, 2, 3, 4) << "1:02:03:004";
    QTest::newRow("a day and more") << at(26, 0, 1, 10) << "26:00:01:010";
}

void ElapsedTimeTest::text() {
    QFETCH(qint64, ms);
    QFETCH(QString, expected);
    QCOMPARE(console::elapsedText(ms), expected);
}

void ElapsedTimeTest::runningTime_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("expected");
    auto at = [](qint64 h, qint64 m, qint64 s, qint64 ms) { return ((h * 60 + m) * 60 + s) * 1000 + ms; };
    QTest::newRow("zero") << at(0, 0, 0, 0) << "00:00";
    // A negative count reads as zero, not with a minus sign.
    QTest::newRow("a clock that went back") << qint64(-1500) << "00:00";
    // Seconds are truncated, not rounded, so 999 ms still shows 00:00.
    QTest::newRow("999 ms is not yet a second") << at(0, 0, 0, 999) << "00:00";
    QTest::newRow("2 min 3.004 s") << at(0, 2, 3, 4) << "02:03";
    QTest::newRow("just below an hour") << at(0, 59, 59, 999) << "59:59";
    QTest::newRow("one hour") << at(1, 0, 0, 0) << "1:00:00";
    QTest::newRow("1 h 5 min 7.250 s") << at(1, 5, 7, 250) << "1:05:07";
    QTest::newRow("a day and more") << at(26, 0, 1, 10) << "26:00:01";
}

void ElapsedTimeTest::runningTime() {
    QFETCH(qint64, ms);
    QFETCH(QString, expected);
    QCOMPARE(console::runningTimeText(ms), expected);
    // Once the operation has ended, its message shows the same time with the milliseconds.
    QCOMPARE(console::elapsedText(ms).left(expected.size()), expected);
}

QTEST_GUILESS_MAIN(ElapsedTimeTest)
#include "test_elapsed_time.moc"
