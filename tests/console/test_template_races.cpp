// What other programs and connections may do while LoadReport runs, and how it answers:
// a template file written to without asking for its lock is never stored as a mix of two
// states (the replacement fails, naming the file); a row deleted or renamed between the
// locate and the post is a failed post, shown and undone. Against the test server.

#include "ConsoleTestSupport.h"
#include "TestDb.h"
#include "console/core/ConsoleError.h"
#include "console/core/ReportLoader.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace consoletest;
using console::ReportLoader;
using testdb::TestDatabase;

namespace {

const QString kName = QStringLiteral("INVOICE");
const QByteArray kOld = "old invoice";
constexpr qint64 kLarge = 8 * ReportLoader::kBufferSize;

int openForWriting(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | flags);
    if (fd < 0)
        qFatal("cannot open %s", qPrintable(path));
    return fd;
}

// Another program that writes to the template without asking for its lock: from the moment
// it is started until it is stopped, it appends blocks of 1 MiB (at most 256 of them).
class Appender {
public:
    void start(const QString& path) {
        thread_ = std::thread([this, fd = openForWriting(path, O_APPEND)] {
            const QByteArray block(ReportLoader::kBufferSize, 'A');
            for (int n = 0; n < 256 && !stop_; ++n)
                if (::write(fd, block.constData(), static_cast<size_t>(block.size())) != block.size())
                    break;
            ::close(fd);
        });
    }
    ~Appender() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

} // namespace

class TemplateRacesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void templateWrittenToWhileCopied_data();
    void templateWrittenToWhileCopied();
    void rowGoneBetweenLocateAndPost_data();
    void rowGoneBetweenLocateAndPost();

private:
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<QTemporaryDir> dir_;
    QString backupPath() const { return dir_->filePath(QStringLiteral("Backup/B_INVOICE_260108140509.FR3")); }
};

void TemplateRacesTest::initTestCase() {
    db_ = std::make_unique<TestDatabase>(QStringLiteral("console_template_races"));
    db_->createNotarySchema();
}

void TemplateRacesTest::init() {
    db_->exec(
        QStringList{QStringLiteral("delete from REPORTS where ID starting with 'INVOICE'"),
                    QStringLiteral("insert into REPORTS (ID, DESCR) values ('INVOICE', 'old invoice')")});
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TemplateRacesTest::templateWrittenToWhileCopied_data() {
    QTest::addColumn<QString>("writer");
    QTest::newRow("appended to while copied") << "append";
    QTest::newRow("truncated to half") << "truncate";
    QTest::newRow("overwritten in place, same size") << "overwrite";
}

void TemplateRacesTest::templateWrittenToWhileCopied() {
    QFETCH(QString, writer);
    const QString path = dir_->filePath(kName + QStringLiteral(".fr3"));
    writeFile(path, patternBytes(kLarge, 5));
    // Last changed long ago, so that any write after the open shows in the time too.
    const timespec past[2] = {{1600000000, 0}, {1600000000, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), past, 0), 0);

    LoaderSession s(*db_);
    Appender appender;
    // The backup's time stamp is asked for after the file was opened and before it is copied.
    ReportLoader loader(s.dm, s.boxes, dir_->path(), [&]() -> QDateTime {
        if (writer == QLatin1String("append")) {
            appender.start(path);
        } else {
            const int fd = openForWriting(path, 0);
            const bool done = writer == QLatin1String("truncate")
                                  ? ::ftruncate(fd, kLarge / 2) == 0
                                  : ::pwrite(fd, "changed", 7, kLarge / 2) == 7;
            ::close(fd);
            if (!done)
                qFatal("the other program's write failed");
        }
        return kStamp;
    });

    QString failure;
    try {
        loader.LoadReport(kName);
    } catch (const console::FileError& e) {
        failure = e.message();
    }

    const QString expected =
        QStringLiteral("^Файлът %1 беше променен от друга програма, докато се копираше \\(%2 байта при "
                       "отварянето, \\d+ байта сега\\); шаблонът не е заменен$")
            .arg(QRegularExpression::escape(QDir::toNativeSeparators(path)))
            .arg(kLarge);
    QVERIFY2(QRegularExpression(expected).match(failure).hasMatch(), qPrintable(failure));
    QCOMPARE(storedTemplate(*db_, kName), kOld);
    QCOMPARE(readFile(backupPath()), kOld); // made before the copy, and it stays
    QVERIFY(s.boxes.boxes.isEmpty());       // the caller shows it
    QVERIFY(!s.dm.IBReports.Active());
}

void TemplateRacesTest::rowGoneBetweenLocateAndPost_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("keptAs"); // where the old content is afterwards, empty: nowhere
    QTest::newRow("deleted") << "delete from REPORTS where ID = 'INVOICE'"
                             << "";
    QTest::newRow("renamed") << "update REPORTS set ID = 'INVOICE_OLD' where ID = 'INVOICE'"
                             << "INVOICE_OLD";
}

void TemplateRacesTest::rowGoneBetweenLocateAndPost() {
    QFETCH(QString, change);
    QFETCH(QString, keptAs);
    writeFile(dir_->filePath(QStringLiteral("INVOICE.fr3")), "new invoice");
    writeFile(dir_->filePath(QStringLiteral("EORDER.fr3")), "new eorder");

    LoaderSession s(*db_);
    // Another connection changes the located row, and commits, while the backup is made.
    ReportLoader loader(s.dm, s.boxes, dir_->path(), [&] {
        db_->exec(change);
        return kStamp;
    });
    QCOMPARE(loader.LoadReport(kName), ReportLoader::Outcome::PostFailed);

    QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral(
                                  "НЕУСПЕШНО изпълнение\rПромяната не е записана: записът (ID = INVOICE) "
                                  "е изтрит или ключът му е променен от друга връзка, след като е бил "
                                  "прочетен")});
    QCOMPARE(s.boxes.boxes.first().kind, BoxKind::Plain);
    QCOMPARE(db_->queryInt(QStringLiteral("select count(*) from REPORTS where ID = 'INVOICE'")), 0);
    if (!keptAs.isEmpty())
        QCOMPARE(storedTemplate(*db_, keptAs), kOld);
    QCOMPARE(readFile(backupPath()), kOld);
    QVERIFY(!s.dm.IBReports.Active());
    QVERIFY(s.dm.IBT.Active());

    // Rolled back retaining, the edit cancelled: the same data module goes on with the next.
    QCOMPARE(loader.LoadReport(QStringLiteral("EORDER")), ReportLoader::Outcome::Replaced);
    QCOMPARE(storedTemplate(*db_, QStringLiteral("EORDER")), QByteArray("new eorder"));
    QCOMPARE(s.boxes.boxes.size(), 1);
}

QTEST_MAIN(TemplateRacesTest)
#include "test_template_races.moc"
