// The log of the last run, kept in Backup/ before the console's connection empties it: the
// lines exactly, in one new file, written whole; and whatever happens to that file, the log
// is emptied as before.

#include "ConsoleTestSupport.h"
#include "TestDb.h"
#include "console/core/LogKeeper.h"
#include "data/DataModule.h"
#include "data/client/FieldValue.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>

#include <memory>

using namespace consoletest;
using testdb::RecordingWindow;
using testdb::TestDatabase;

namespace {

// The name keepLog is expected to give the log's file for kStamp. A second keep under the same
// stamp gets a _2 suffix instead, as neverReplacesAFile checks.
const QString kKept = QStringLiteral("EURO_LOG_2026-01-08_14-05-09.tsv");

} // namespace

class LogKeptTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void linesKeptExactlyThenEmptied();
    void emptyLogWritesNothing();
    void neverReplacesAFile();
    void leftoverOfAnEndedRunRemoved();
    void unwritableBackupStillEmptiesLog_data();
    void unwritableBackupStillEmptiesLog();

private:
    // Connects as the console does at its start, keeping the log into the scratch folder.
    void connectConsole();
    // With no name the path ends in a slash, which is why the tests use chopped(1) to get the bare
    // Backup path.
    QString backup(const QString& name = {}) const {
        return dir_->filePath(QStringLiteral("Backup/") + name);
    }
    // Hidden and system entries are listed too, so dot-named temporary leftovers show up in the
    // comparisons. Sorting by name puts those dot names first.
    QStringList backupEntries() const {
        return QDir(backup()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                        QDir::Name);
    }
    // Counts the rows through db_'s own connection, not through the console's data module.
    qint64 logLines() const { return db_->queryInt(QStringLiteral("select count(*) from EURO_LOG")); }
    void addLines(int count);

    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<QTemporaryDir> dir_;
    // The mount point of a tmpfs a test mounted over Backup, to be unmounted in cleanup. It is
    // empty when nothing is mounted.
    QString mounted_;
};

// One database serves the whole run. init gives each test an empty EURO_LOG and a fresh scratch
// folder.
void LogKeptTest::initTestCase() {
    db_ = std::make_unique<TestDatabase>(QStringLiteral("console_log_kept"));
    db_->createNotarySchema();
}

void LogKeptTest::init() {
    db_->exec(QStringLiteral("delete from EURO_LOG"));
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void LogKeptTest::cleanup() {
    if (!mounted_.isEmpty())
        ::umount2(QFile::encodeName(mounted_).constData(), MNT_DETACH);
    mounted_.clear();
}

void LogKeptTest::connectConsole() {
    RecordingWindow window;
    fb::TDM dm(testdb::kConsoleNeeds, window, testdb::settingsFor(db_->connectionName()));
    // The hook runs inside Open, before the connection empties EURO_LOG. It captures dm and dir_
    // by reference, and both outlive that call.
    dm.BeforeLogEmptied = [&] { console::keepLog(dm, dir_->path(), kStamp); };
    dm.IBD.Open();
    // The connection must succeed even when keeping the log fails, which
    // unwritableBackupStillEmptiesLog relies on.
    QVERIFY(window.connected);
}

// Each row's message is long, so a few hundred rows outgrow a small file system.
void LogKeptTest::addLines(int count) {
    QStringList inserts;
    for (int i = 1; i <= count; ++i)
        inserts << QStringLiteral("insert into EURO_LOG (LOG_ID, LOG_MSG, LOG_TS) values "
                                  "(%1, 'ред %1 с много текст, за да е дълъг файлът', '2026-01-08 14:00:00')")
                       .arg(i);
    db_->exec(inserts);
}

void LogKeptTest::linesKeptExactlyThenEmptied() {
    // Row 2 holds a tab and a CR LF inside one cell, and row 3 holds only nulls. The fractional
    // timestamp on row 1 checks that milliseconds reach the display format.
    db_->exec(QStringList{
        QStringLiteral("insert into EURO_LOG (LOG_ID, LOG_MSG, LOG_TS) values (1, 'Начало', '2026-01-08 "
                       "13:59:58.1230')"),
        QStringLiteral(
            "insert into EURO_LOG (LOG_ID, LOG_MSG, LOG_TS) values (2, 'ред' || ascii_char(9) || "
            "'с табулация' || ascii_char(13) || ascii_char(10) || 'и нов ред', '2026-01-08 13:59:59')"),
        QStringLiteral("insert into EURO_LOG (LOG_ID, LOG_MSG, LOG_TS) values (3, null, null)"),
        QStringLiteral("update EURO_LOG set LOG_TS = null where LOG_ID = 3"),
    });
    connectConsole();

    // Exactly one entry, so no temporary file is left beside the kept log.
    QCOMPARE(backupEntries(), QStringList{kKept});
    // The expected timestamps use the same display format the console uses, so the test does not
    // depend on a fixed format.
    const QString format = fb::dateTimeDisplayFormat();
    const auto stamp = [&](const QString& iso) {
        return QDateTime::fromString(iso, Qt::ISODateWithMs).toString(format);
    };
    // Newest first, as the monitor shows and saves it; a tab and a line break in a cell as spaces.
    const QString expected =
        QStringLiteral("LOG_ID\tLOG_MSG\tLOG_TS\n") + QStringLiteral("3\t\t\n") +
        QStringLiteral("2\tред с табулация и нов ред\t%1\n")
            .arg(stamp(QStringLiteral("2026-01-08T13:59:59.000"))) +
        QStringLiteral("1\tНачало\t%1\n").arg(stamp(QStringLiteral("2026-01-08T13:59:58.123")));
    // Null cells come out empty, so row 3 is its ID followed by two tabs.
    QCOMPARE(QString::fromUtf8(readFile(backup(kKept))), expected);
    QCOMPARE(logLines(), 0);
}

void LogKeptTest::emptyLogWritesNothing() {
    connectConsole();
    QVERIFY(!QFileInfo::exists(backup())); // not even the folder
    QCOMPARE(logLines(), 0);
}

void LogKeptTest::neverReplacesAFile() {
    QVERIFY(QDir().mkpath(backup()));
    writeFile(backup(kKept), "the operator's own");
    addLines(2);
    connectConsole();
    // A file that already bears the kept name is left byte for byte as it was.
    QCOMPARE(readFile(backup(kKept)), QByteArray("the operator's own"));
    const QString second = QStringLiteral("EURO_LOG_2026-01-08_14-05-09_2.tsv");
    QCOMPARE(backupEntries(), (QStringList{kKept, second}));
    // Three lines: the header plus the two rows.
    QCOMPARE(readFile(backup(second)).count('\n'), 3);
    QCOMPARE(logLines(), 0);
}

void LogKeptTest::leftoverOfAnEndedRunRemoved() {
    QVERIFY(QDir().mkpath(backup()));
    writeFile(backup(QStringLiteral(".EURO_LOG.0badc0de.tmp")), "cut short");
    writeFile(backup(QStringLiteral(".B_INVOICE.0badc0de.tmp")), "another work's");
    addLines(1);
    connectConsole();
    // The leftover temporary of EURO_LOG is removed, while the one belonging to another table's
    // backup is left alone.
    QCOMPARE(backupEntries(), (QStringList{QStringLiteral(".B_INVOICE.0badc0de.tmp"), kKept}));
}

void LogKeptTest::unwritableBackupStillEmptiesLog_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Backup is a file") << "file";
    QTest::newRow("Backup's disk is full") << "full";
}

void LogKeptTest::unwritableBackupStillEmptiesLog() {
    QFETCH(QString, how);
    if (how == QLatin1String("file")) {
        // A plain file in Backup's place makes the folder impossible to create.
        writeFile(backup().chopped(1), "not a folder");
    } else {
        QVERIFY(QDir().mkpath(backup()));
        // A 16k tmpfs over Backup fills up before the log is written whole. Mounting needs
        // privileges, so without them the row is skipped.
        if (::mount("tmpfs", QFile::encodeName(backup()).constData(), "tmpfs", 0, "size=16k") != 0)
            QSKIP("no permission to mount a small file system here");
        mounted_ = backup();
    }
    addLines(400); // some 30 kB
    connectConsole();
    // The log is emptied in both cases, so a failed keep does not hold up the connection.
    QCOMPARE(logLines(), 0);
    if (how == QLatin1String("file"))
        QCOMPARE(readFile(backup().chopped(1)), QByteArray("not a folder"));
    else
        QCOMPARE(backupEntries(), QStringList{}); // nothing half written left behind
}

QTEST_GUILESS_MAIN(LogKeptTest)
#include "test_log_kept.moc"
