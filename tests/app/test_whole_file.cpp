// A backup published under a name nothing has yet, on Linux and on Windows (under Wine): a
// taken name moves on to the next one, any other refusal of the system is reported at once
// with its reason, never read as a taken name.

#include "app/core/FileError.h"
#include "app/core/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A folder on another file system than `near`: the rename must then fail as a move between
// disks does. /dev/shm is a memory file system on Debian (Z:\dev\shm under Wine).
std::unique_ptr<QTemporaryDir> folderOnAnotherDisk(const QString& near) {
#ifdef Q_OS_WIN
    // Wine shows the whole Linux tree as one volume, Z:, whatever file system a folder is on.
    Q_UNUSED(near);
    const QString base = QStringLiteral("Z:/dev/shm");
#else
    const QString base = QStringLiteral("/dev/shm");
    if (QStorageInfo(base).device() == QStorageInfo(near).device())
        return nullptr;
#endif
    if (!QFileInfo(base).isDir())
        return nullptr;
    auto dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/whole-file-XXXXXX"));
    return dir->isValid() ? std::move(dir) : nullptr;
}

} // namespace

class WholeFileTest : public QObject {
    Q_OBJECT
private slots:
    void publishedUnderTheFirstFreeName();
    void refusalOtherThanATakenName_data();
    void refusalOtherThanATakenName();
};

void WholeFileTest::publishedUnderTheFirstFreeName() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("B_INVOICE_260115103000.FR3"));
    {
        QFile older(first);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("the older backup");
    }
    app::WholeFile backup(dir.path(), QStringLiteral("B_INVOICE"), first);
    backup.write("new bytes", 9);
    int asked = 0;
    const QString got = backup.publishNew(
        [&](int n) {
            ++asked;
            return n == 1 ? first : dir.filePath(QStringLiteral("B_INVOICE_%1.FR3").arg(n));
        },
        1000);
    QCOMPARE(got, dir.filePath(QStringLiteral("B_INVOICE_2.FR3")));
    QCOMPARE(asked, 2);
    QCOMPARE(contentOf(first), QByteArray("the older backup"));
    QCOMPARE(contentOf(got), QByteArray("new bytes"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

enum class Refusal { AnotherDisk, NoSuchFolder };

void WholeFileTest::refusalOtherThanATakenName_data() {
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a name on another disk")
        << Refusal::AnotherDisk << QStringLiteral("файлът е на друг диск");
    QTest::newRow("a name in a missing folder")
        << Refusal::NoSuchFolder << QStringLiteral("няма такъв файл или папка");
}

void WholeFileTest::refusalOtherThanATakenName() {
    QFETCH(Refusal, refusal);
    QFETCH(QString, reason);
    QTemporaryDir dir(QDir::current().filePath(QStringLiteral("whole-file-XXXXXX")));
    QVERIFY(dir.isValid());
    std::unique_ptr<QTemporaryDir> other;
    QString target;
    if (refusal == Refusal::AnotherDisk) {
        other = folderOnAnotherDisk(dir.path());
        if (!other)
            QSKIP("no folder on another file system here");
        target = other->filePath(QStringLiteral("B_INVOICE_1.FR3"));
    } else {
        target = dir.filePath(QStringLiteral("няма/B_INVOICE_1.FR3"));
    }
    app::WholeFile backup(dir.path(), QStringLiteral("B_INVOICE"), target);
    backup.write("new bytes", 9);
    int asked = 0;
    QString message;
    try {
        const QString got = backup.publishNew(
            [&](int) {
                ++asked;
                return target;
            },
            1000);
        QFAIL(qPrintable(QStringLiteral("published as '%1' after %2 names").arg(got).arg(asked)));
    } catch (const app::FileError& e) {
        message = e.message();
    }
    // Refused once, with the system's reason: no search through a thousand names.
    QCOMPARE(asked, 1);
    QCOMPARE(message, QStringLiteral("Файлът %1 не може да бъде записан: %2")
                          .arg(QDir::toNativeSeparators(target), reason));
}

QTEST_GUILESS_MAIN(WholeFileTest)
#include "test_whole_file.moc"
