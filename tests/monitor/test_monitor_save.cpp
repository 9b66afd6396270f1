// Saving the log to a file (Ctrl+S, "Запиши като…"): every row, in the grid's order and
// columns, as UTF-8; written whole or not at all.

#include "MonitorHarness.h"
#include "TestDb.h"
#include "app/Startup.h"

#include <QDir>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using monitortest::Monitor;
using testdb::TestDatabase;

namespace {

// Three lines in a UTF8 column, characters outside code page 1251 among them.
void writeLog(const TestDatabase& db) {
    // Creates the firm row and a log table whose message column is UTF8, so the characters outside
    // code page 1251 below can be stored.
    db.exec({QStringLiteral("create table FIRMA (ID integer, NAME varchar(100), GRAD varchar(50))"),
             QStringLiteral("insert into FIRMA values (4711, 'Нотариус', 'Пловдив')"),
             QStringLiteral("create table EURO_LOG (LOG_ID integer not null primary key, "
                            "LOG_MSG varchar(4000) character set UTF8, LOG_TS timestamp)")});
    monitortest::execOn(
        db.connectionName(),
        {QStringLiteral("insert into EURO_LOG values (1, 'Müller café 東京 ✓', '2025-03-01 10:00:01')"),
         QStringLiteral("insert into EURO_LOG values (2, 'Грешка 😀 日本', '2025-03-01 10:00:02')"),
         QStringLiteral(
             "insert into EURO_LOG values (3, 'алфа' || ascii_char(9) || 'бета', '2025-03-01 10:00:03')")},
        QStringLiteral("UTF8"));
}

// Returns an empty array when the file cannot be opened, so a missing file fails the comparisons
// instead of stopping the test.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class MonitorSaveTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { app::applyProcessSettings(QStringLiteral("Vantrel")); }
    void savesEveryRowInTheGridsOrder();
    void failureLeavesNothingBehind_data();
    void failureLeavesNothingBehind();
};

void MonitorSaveTest::savesEveryRowInTheGridsOrder() {
    TestDatabase db(QStringLiteral("monitor_save"));
    writeLog(db);
    Monitor m(db.connectionName());
    m.tick();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("дневник.txt"));
    QString proposed;
    // Takes the place of the save dialog: records the name the grid offers and answers with a path
    // in the temporary folder.
    m.grid().setSavePathQuestion([&](const QString& offered) {
        proposed = offered;
        return path;
    });
    // Oldest first, LOG_TS moved to the front, and a filter that hides two of the lines: the
    // file still holds every line.
    auto* view = m.grid().view();
    view->sortByColumn(0, Qt::AscendingOrder);
    view->horizontalHeader()->moveSection(2, 0);
    m.grid().filterEdit()->setText(QStringLiteral("алфа"));
    QCOMPARE(m.rows(), 1);
    // The window must be active for the Ctrl+S shortcut below to reach the grid.
    QVERIFY(m.activate());

    QAction* save = m.grid().saveAction();
    QCOMPARE(save->text(), QStringLiteral("Запиши като…"));
    QCOMPARE(save->shortcut(), QKeySequence(QKeySequence::Save));
    QVERIFY(view->actions().contains(save)); // in the context menu
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);

    QVERIFY2(QRegularExpression(QStringLiteral("EURO_LOG_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.txt$"))
                 .match(proposed)
                 .hasMatch(),
             qPrintable(proposed));
    // The header follows the visual column order and the rows follow the sort, yet all three lines
    // are there although the filter shows one.
    const QString expected = QStringLiteral("LOG_TS\tLOG_ID\tLOG_MSG\n"
                                            "01.03.2025 10:00:01\t1\tMüller café 東京 ✓\n"
                                            "01.03.2025 10:00:02\t2\tГрешка 😀 日本\n"
                                            "01.03.2025 10:00:03\t3\tалфа бета\n");
    QCOMPARE(QString::fromUtf8(readAll(path)), expected);
    // Comparing bytes as well as text shows the file is plain UTF-8 with nothing before the
    // header.
    QCOMPARE(readAll(path), expected.toUtf8());
    // Hidden files count too, so a temporary file left next to the log would fail here.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("дневник.txt")});
    QVERIFY(m.boxes.boxes.isEmpty());
}

enum class SaveFault { FolderMissing, WriteRefused, FolderInPlace };
// Registers the enum so QTest can carry it in a data column.
Q_DECLARE_METATYPE(SaveFault)

void MonitorSaveTest::failureLeavesNothingBehind_data() {
    QTest::addColumn<SaveFault>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no such folder") << SaveFault::FolderMissing
                                    << QStringLiteral("няма такъв файл или папка");
    // The disk refuses the rest part-way (a file-size limit stands in for a full disk); the
    // file already there, which the operator agreed to replace, stays as it was.
    QTest::newRow("write refused part-way")
        << SaveFault::WriteRefused << QStringLiteral("файлът е по-голям от позволеното");
    // The name chosen is a folder's: it stays a folder, with what it held.
    QTest::newRow("a folder in the file's place")
        << SaveFault::FolderInPlace << QStringLiteral("това е папка, а не файл");
}

void MonitorSaveTest::failureLeavesNothingBehind() {
    QFETCH(SaveFault, fault);
    QFETCH(QString, reason);
    TestDatabase db(QStringLiteral("monitor_save_fails"));
    writeLog(db);
    Monitor m(db.connectionName());
    QTemporaryDir folder;
    // Only FolderMissing aims into a subfolder that does not exist; the other faults reuse one
    // name in the temporary folder.
    const QString target = fault == SaveFault::FolderMissing
                               ? folder.filePath(QStringLiteral("няма/дневник.txt"))
                               : folder.filePath(QStringLiteral("дневник.txt"));
    // A file holding "old" is there first, so the test can check that a failed save leaves it as
    // it was.
    if (fault == SaveFault::WriteRefused) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    } else if (fault == SaveFault::FolderInPlace) {
        QVERIFY(QDir().mkpath(target + QStringLiteral("/вътре")));
    }
    m.grid().setSavePathQuestion([&](const QString&) { return target; });

    // The limit is lowered to 64 bytes only for WriteRefused; the header and three lines take well
    // over 64 bytes in UTF-8, so the write fails part-way. SIGXFSZ is ignored so that the
    // oversized write returns an error instead of ending the process.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    if (fault == SaveFault::WriteRefused) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 64;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    m.grid().saveLog();
    // Restored straight after the save, so the test's own later writes are not cut short.
    setrlimit(RLIMIT_FSIZE, &saved);

    QCOMPARE(m.boxes.boxes.size(), 1);
    const QString text = m.boxes.boxes.first().text;
    // Every fault must give exactly one box that opens with this sentence and a CR, then names the
    // target with native separators and the reason.
    QVERIFY2(text.startsWith(QStringLiteral("Дневникът не е записан.\r")), qPrintable(text));
    QVERIFY2(text.contains(QDir::toNativeSeparators(target)), qPrintable(text));
    QVERIFY2(text.contains(reason), qPrintable(text));
    const QStringList left =
        QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(left,
             fault == SaveFault::FolderMissing ? QStringList() : QStringList{QStringLiteral("дневник.txt")});
    if (fault == SaveFault::WriteRefused)
        QCOMPARE(readAll(target), QByteArray("old"));
    if (fault == SaveFault::FolderInPlace)
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("вътре")});
}

QTEST_MAIN(MonitorSaveTest)
#include "test_monitor_save.moc"
