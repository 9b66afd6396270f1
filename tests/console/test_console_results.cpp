// Operation 3 shows EURO_TROUBLESHOOTER's ARESULT as text whatever type an office's database
// gives it: a text blob of any length read whole, its own line breaks as the message's; exact
// numbers as they are stored; a binary blob described, never dumped. Through the console's
// menu against the test server.

#include "ConsoleHarness.h"
#include "TestDb.h"

#include <QTest>

using namespace consoletest;

class ConsoleResultsTest : public OperationsTestBase {
    Q_OBJECT
private slots:
    void initTestCase() { setUpDatabase(QStringLiteral("console_results")); }
    void init() { resetForTest(); }
    void cleanup() { restoreFolder(); }

    void resultOfAnyType_data();
    void resultOfAnyType();
};

void ConsoleResultsTest::resultOfAnyType_data() {
    QTest::addColumn<QString>("type"); // of ARESULT
    QTest::addColumn<QString>("body"); // PSQL that sets ARESULT before the one row
    QTest::addColumn<QString>("shown");

    // About 50 KB, beyond the 32 KiB that a text column can hold; CR LF line ends and one LF.
    QStringList lines;
    for (int i = 1; i <= 2000; ++i)
        lines.append(QStringLiteral("Ред %1: коригирана сума").arg(i));
    lines += {QStringLiteral("край"), QStringLiteral("последен")};
    QTest::newRow("text blob over 32 KiB")
        << "blob sub_type text"
        << "declare I integer = 1; declare LINES varchar(8000) = ''; begin ARESULT = ''; "
           "while (I <= 2000) do begin "
           "  LINES = LINES || 'Ред ' || I || ': коригирана сума' || ascii_char(13) || ascii_char(10); "
           "  if (mod(I, 100) = 0) then begin ARESULT = ARESULT || LINES; LINES = ''; end "
           "  I = I + 1; end "
           "ARESULT = ARESULT || 'край' || ascii_char(10) || 'последен';"
        << lines.join(QLatin1Char('\r'));
    QTest::newRow("short text blob") << "blob sub_type text"
                                     << "begin ARESULT = 'Няма корекции';"
                                     << "Няма корекции";
    QTest::newRow("text blob NULL") << "blob sub_type text"
                                    << "begin ARESULT = null;"
                                    << "";
    QTest::newRow("binary blob") << "blob sub_type binary"
                                 << "begin ARESULT = cast(lpad('', 30000, 'x') as blob sub_type binary);"
                                 << QStringLiteral("(двоични данни, 30\u00a0000 байта)");
    QTest::newRow("varchar with line breaks")
        << "varchar(200)"
        << "begin ARESULT = 'първи' || ascii_char(13) || ascii_char(10) || 'втори';"
        << "първи\rвтори";
    QTest::newRow("char, padded") << "char(12)"
                                  << "begin ARESULT = 'абв';"
                                  << "абв";
    QTest::newRow("integer") << "integer"
                             << "begin ARESULT = 42;"
                             << "42";
    QTest::newRow("bigint") << "bigint"
                            << "begin ARESULT = 9007199254740993;"
                            << "9007199254740993";
    QTest::newRow("numeric(18,2)") << "numeric(18,2)"
                                   << "begin ARESULT = 1234.5;"
                                   << "1234.50";
    QTest::newRow("negative decimal(15,4)") << "decimal(15,4)"
                                            << "begin ARESULT = -0.0625;"
                                            << "-0.0625";
    QTest::newRow("numeric(9,3), stored in 32 bits") << "numeric(9,3)"
                                                     << "begin ARESULT = -12.005;"
                                                     << "-12.005";
    QTest::newRow("numeric NULL") << "numeric(18,2)"
                                  << "begin ARESULT = null;"
                                  << "";
}

void ConsoleResultsTest::resultOfAnyType() {
    QFETCH(QString, type);
    QFETCH(QString, body);
    QFETCH(QString, shown);
    db_->exec(QStringLiteral("create or alter procedure EURO_TROUBLESHOOTER returns (ARESULT %1) as %2 "
                             "suspend; end")
                  .arg(type, body));

    Console c(db_->connectionName());
    c.run(QStringLiteral("N31"));

    QCOMPARE(kinds(c.boxes).value(0), QStringLiteral("information"));
    const QString text = c.boxes.texts().value(0);
    const QString head = QStringLiteral("<Проверка на данните> премина УСПЕШНО за 02:03:004\rКорекции: ");
    QVERIFY2(text.startsWith(head), qPrintable(text.left(200)));
    QCOMPARE(text.mid(head.size()), shown);
    QVERIFY(!text.contains(QLatin1Char('\n')));
    // The template stage ran after it as always.
    QCOMPARE(replaced(), (QStringList{QStringLiteral("IORDER"), QStringLiteral("EORDER")}));
}

QTEST_MAIN(ConsoleResultsTest)
#include "test_console_results.moc"
