// What stands where LoadReport reads a template or writes a backup: the template path is
// accepted only as a regular file (or a link to one), anything else refused at once, before
// the database or the Backup folder is touched; a backup that cannot be written whole is
// removed; a backup is on the disk before the new template is committed. Against the test
// server, with the system's reasons in Bulgarian.

#include "ConsoleTestSupport.h"
#include "TestDb.h"
#include "app/core/SystemReason.h"
#include "console/core/ConsoleError.h"
#include "console/core/ReportLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>
#include <memory>

using namespace consoletest;
using app::systemReason;
using console::ReportLoader;
using testdb::TestDatabase;

// Every fsync and flock of this test program passes through here (the loader is linked in
// statically), so that a test can see what was flushed and when, and refuse a lock as a file
// system without a lock service does.
namespace {
std::function<void(int)> onFsync;
std::function<int(int)> refuseLock; // the errno for a lock on this descriptor, 0: granted
} // namespace
extern "C" int fsync(int fd) {
    using Real = int (*)(int);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fsync"));
    if (onFsync)
        onFsync(fd);
    return real(fd);
}
extern "C" int flock(int fd, int operation) {
    using Real = int (*)(int, int);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "flock"));
    if (const int code = refuseLock ? refuseLock(fd) : 0) {
        errno = code;
        return -1;
    }
    return real(fd, operation);
}

namespace {

const QString kCannotOpen = QStringLiteral("Файлът %1 не може да бъде отворен: %2");

QString pathOf(int fd) {
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
}

// Root reads every file whatever its mode: while this lives, the calling thread works
// without the capabilities that let it, so that a mode of 000 keeps it out as anybody else.
class WithoutFileAccessOverride {
public:
    WithoutFileAccessOverride() {
        ok_ = syscall(SYS_capget, &header_, saved_) == 0;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        ok_ = ok_ && syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutFileAccessOverride() {
        if (ok_)
            syscall(SYS_capset, &header_, saved_);
    }
    bool ok() const { return ok_; }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool ok_ = false;
};

// A listening Unix socket at a path; nobody can open() it.
class SocketAt {
public:
    explicit SocketAt(const QString& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        qstrncpy(address.sun_path, name.constData(), sizeof address.sun_path);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            qFatal("cannot bind a socket at %s", name.constData());
    }
    ~SocketAt() { ::close(fd_); }

private:
    int fd_;
};

// A limit on the size of the files this process writes; the signal the kernel would send
// on reaching it is ignored, so that the write fails with EFBIG instead.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

} // namespace

class TemplateFilesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void templatePath_data();
    void templatePath();
    void backupCutShortIsRemoved_data();
    void backupCutShortIsRemoved();
    void backupIsOnTheDiskBeforeTheCommit();
    void reasons_data();
    void reasons();

private:
    QString file(const QString& name) const { return dir_->filePath(name); }
    QString backupPath() const { return file(QStringLiteral("Backup/B_IORDER_260108140509.FR3")); }

    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<QTemporaryDir> dir_;
    QString mounted_;
};

void TemplateFilesTest::initTestCase() {
    db_ = std::make_unique<TestDatabase>(QStringLiteral("console_template_files"));
    db_->createNotarySchema();
}

void TemplateFilesTest::init() {
    db_->exec(QStringLiteral("update REPORTS set DESCR = 'old iorder' where ID = 'IORDER'"));
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TemplateFilesTest::cleanup() {
    onFsync = nullptr;
    refuseLock = nullptr;
    if (!mounted_.isEmpty())
        ::umount2(QFile::encodeName(mounted_).constData(), MNT_DETACH);
    mounted_.clear();
}

void TemplateFilesTest::templatePath_data() {
    QTest::addColumn<QString>("what");   // what stands at IORDER.fr3
    QTest::addColumn<QString>("reason"); // why it is refused; empty: accepted
    QTest::newRow("regular file") << "file" << QString();
    QTest::newRow("link to a file") << "link to file" << QString();
    QTest::newRow("named pipe") << "fifo" << QStringLiteral("това е именуван канал, а не обикновен файл");
    QTest::newRow("folder") << "folder" << QStringLiteral("това е папка, а не файл");
    QTest::newRow("link to a folder") << "link to folder" << QStringLiteral("това е папка, а не файл");
    QTest::newRow("device") << "link to /dev/zero"
                            << QStringLiteral("това е устройство, а не обикновен файл");
    QTest::newRow("socket") << "socket" << systemReason(ENXIO);
    QTest::newRow("dangling link") << "dangling link" << systemReason(ENOENT);
    QTest::newRow("link to itself") << "link loop" << systemReason(ELOOP);
    QTest::newRow("unreadable file") << "mode 000" << systemReason(EACCES);
}

void TemplateFilesTest::templatePath() {
    QFETCH(QString, what);
    QFETCH(QString, reason);
    const QString path = file(QStringLiteral("IORDER.fr3"));
    const QByteArray content = "new iorder";
    std::unique_ptr<SocketAt> socket;
    std::unique_ptr<WithoutFileAccessOverride> notRoot;
    if (what == QLatin1String("file")) {
        writeFile(path, content);
    } else if (what == QLatin1String("link to file")) {
        writeFile(file(QStringLiteral("real.fr3")), content);
        QVERIFY(QFile::link(file(QStringLiteral("real.fr3")), path));
    } else if (what == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0); // no writer, ever
    } else if (what == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (what == QLatin1String("link to folder")) {
        QVERIFY(QFile::link(dir_->path(), path));
    } else if (what == QLatin1String("link to /dev/zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (what == QLatin1String("socket")) {
        socket = std::make_unique<SocketAt>(path);
    } else if (what == QLatin1String("dangling link")) {
        QVERIFY(QFile::link(file(QStringLiteral("nowhere.fr3")), path));
    } else if (what == QLatin1String("link loop")) {
        QVERIFY(QFile::link(path, path));
    } else if (what == QLatin1String("mode 000")) {
        writeFile(path, content);
        QVERIFY(QFile::setPermissions(path, {}));
        if (::geteuid() == 0) {
            notRoot = std::make_unique<WithoutFileAccessOverride>();
            if (!notRoot->ok())
                QSKIP("run as root without the right to drop its file-access capabilities");
        }
    }

    LoaderSession s(*db_);
    ReportLoader loader(s.dm, s.boxes, dir_->path(), [] { return kStamp; });
    QString raised;
    try {
        QCOMPARE(loader.LoadReport(QStringLiteral("IORDER")), ReportLoader::Outcome::Replaced);
    } catch (const console::FileError& e) {
        raised = e.message();
    }
    notRoot.reset();

    if (reason.isEmpty()) {
        QCOMPARE(raised, QString());
        QCOMPARE(storedTemplate(*db_, QStringLiteral("IORDER")), content);
        QCOMPARE(readFile(backupPath()), QByteArray("old iorder"));
        return;
    }
    QCOMPARE(raised, kCannotOpen.arg(path, reason));
    // Refused before anything else was touched.
    QCOMPARE(s.reportOpens, 0);
    QVERIFY(!QFileInfo::exists(file(QStringLiteral("Backup"))));
    QCOMPARE(storedTemplate(*db_, QStringLiteral("IORDER")), QByteArray("old iorder"));
    QVERIFY(s.boxes.boxes.isEmpty());
}

void TemplateFilesTest::backupCutShortIsRemoved_data() {
    QTest::addColumn<QString>("limit");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("failure"); // %1 the backup's path, %2 the reason
    const QString cannotWrite = QStringLiteral("Грешка при запис във файла %1: %2");
    QTest::newRow("file size limit") << "rlimit" << EFBIG << cannotWrite;
    QTest::newRow("full disk") << "tmpfs" << ENOSPC << cannotWrite;
    QTest::newRow("no lock service") << "flock" << ENOLCK << kCannotOpen;
}

void TemplateFilesTest::backupCutShortIsRemoved() {
    QFETCH(QString, limit);
    QFETCH(int, code);
    QFETCH(QString, failure);
    // A stored template far larger than what fits (and small enough for one SQL literal).
    const QByteArray stored = patternBytes(60000, 5);
    setStoredTemplate(*db_, QStringLiteral("IORDER"), &stored);
    writeFile(file(QStringLiteral("IORDER.fr3")), "new iorder");
    const QString backup = file(QStringLiteral("Backup"));
    QVERIFY(QDir().mkdir(backup));
    if (limit == QLatin1String("tmpfs")) {
        if (::mount("tmpfs", QFile::encodeName(backup).constData(), "tmpfs", 0, "size=16k") != 0)
            QSKIP("no permission to mount a small file system here");
        mounted_ = backup;
        writeFile(file(QStringLiteral("Backup/filler")), "takes a page"); // the disk is not empty
    }
    if (limit == QLatin1String("flock")) // created, then its lock refused
        refuseLock = [&](int fd) { return pathOf(fd).startsWith(backup + QLatin1Char('/')) ? code : 0; };

    LoaderSession s(*db_);
    ReportLoader loader(s.dm, s.boxes, dir_->path(), [] { return kStamp; });
    QString raised;
    {
        std::unique_ptr<FileSizeLimit> sizeLimit;
        if (limit == QLatin1String("rlimit"))
            sizeLimit = std::make_unique<FileSizeLimit>(16 * 1024);
        try {
            loader.LoadReport(QStringLiteral("IORDER"));
        } catch (const console::FileError& e) {
            raised = e.message();
        }
    }
    refuseLock = nullptr;
    QCOMPARE(raised, failure.arg(backupPath(), systemReason(code)));
    QVERIFY(!QFileInfo::exists(backupPath()));
    QCOMPARE(QDir(backup).entryList({QStringLiteral("B_*")}, QDir::AllEntries | QDir::System), QStringList{});
    QCOMPARE(storedTemplate(*db_, QStringLiteral("IORDER")), stored); // not replaced
    QVERIFY(!s.dm.IBReports.Active());
    QVERIFY(s.boxes.boxes.isEmpty());
}

void TemplateFilesTest::backupIsOnTheDiskBeforeTheCommit() {
    const QByteArray stored = patternBytes(60000, 9);
    setStoredTemplate(*db_, QStringLiteral("IORDER"), &stored);
    writeFile(file(QStringLiteral("IORDER.fr3")), "new iorder");
    QVERIFY(QDir().mkdir(file(QStringLiteral("Backup")))); // an existing folder: its entry is flushed

    struct Flush {
        QString path;
        qint64 size;           // of the file flushed, as it was then
        QByteArray storedThen; // what another connection read from the database then
        bool named;            // the backup had its own name then
    };
    QList<Flush> flushes;
    onFsync = [&](int fd) {
        const QString path = pathOf(fd);
        flushes.append({path, QFileInfo(path).size(), storedTemplate(*db_, QStringLiteral("IORDER")),
                        QFileInfo::exists(backupPath())});
    };
    LoaderSession s(*db_);
    ReportLoader loader(s.dm, s.boxes, dir_->path(), [] { return kStamp; });
    QCOMPARE(loader.LoadReport(QStringLiteral("IORDER")), ReportLoader::Outcome::Replaced);
    onFsync = nullptr;

    QCOMPARE(flushes.size(), 2);
    // First the whole backup under its temporary name, then, once it has its own name, the
    // folder that holds that name; both while the database still held the old template.
    QVERIFY2(QRegularExpression(QStringLiteral("/Backup/\\.B_IORDER\\.[0-9a-f]{8}\\.tmp$"))
                 .match(flushes.at(0).path)
                 .hasMatch(),
             qPrintable(flushes.at(0).path));
    QCOMPARE(flushes.at(0).size, stored.size());
    QVERIFY(!flushes.at(0).named);
    QCOMPARE(flushes.at(1).path, file(QStringLiteral("Backup")));
    QVERIFY(flushes.at(1).named);
    for (const Flush& flush : flushes)
        QCOMPARE(flush.storedThen, stored);
    QCOMPARE(storedTemplate(*db_, QStringLiteral("IORDER")), QByteArray("new iorder"));
    QCOMPARE(readFile(backupPath()), stored);
}

void TemplateFilesTest::reasons_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reason");
    // Every reason the template and backup paths can meet has a Bulgarian text of its own.
    for (const int code :
         {ENOENT, EACCES, EPERM,  EISDIR, ENOTDIR,   ELOOP,   ENAMETOOLONG, ENOSPC,      EDQUOT,
          EROFS,  EIO,    EMFILE, ENFILE, EBUSY,     ETXTBSY, EAGAIN,       EWOULDBLOCK, ENXIO,
          EFBIG,  EINVAL, EEXIST, ENOMEM, EOVERFLOW, ENODEV,  ENOLCK,       ESTALE,      EOPNOTSUPP})
        QTest::addRow("%s", strerrorname_np(code)) << code << QString();
    // Anything else still says it is the system's, with its number.
    QTest::newRow("unknown") << 4321 << QStringLiteral("системна грешка № 4321");
}

void TemplateFilesTest::reasons() {
    QFETCH(int, code);
    QFETCH(QString, reason);
    const QString text = systemReason(code);
    if (!reason.isEmpty()) {
        QCOMPARE(text, reason);
        return;
    }
    QVERIFY2(!text.startsWith(QStringLiteral("системна грешка")), qPrintable(text));
    // Bulgarian: Cyrillic letters and no Latin ones (not the system's English text).
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    QVERIFY2(!latin.match(text).hasMatch() && cyrillic.match(text).hasMatch(), qPrintable(text));
}

QTEST_GUILESS_MAIN(TemplateFilesTest)
#include "test_template_files.moc"
