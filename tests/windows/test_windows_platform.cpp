// What the programs ask of Windows itself, run on Windows (here under Wine): the version read
// from the running executable's own resources, the write probe's file, the monitor's save, a
// template file held for the program alone, the system's reasons in Bulgarian, and the places
// where the office's Firebird client is looked for. The backup that never replaces a file is
// test_whole_file's, which runs here too.

#include "app/core/ExclusiveFile.h"
#include "app/core/FileError.h"
#include "app/core/Frame.h"
#include "app/core/SavedFile.h"
#include "app/core/SystemReason.h"
#include "data/client/ClientLibrary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <windows.h>

using fb::detail::ClientLibrary;

namespace {

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Creates or truncates the file as a test precondition; QVERIFY and QCOMPARE only return from this
// helper on failure, so the caller goes on running but the test is already marked failed.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// QTest runs each private slot as one test, and a slot ending in _data supplies the rows that its
// namesake is run once for.
class WindowsPlatformTest : public QObject {
    Q_OBJECT
private slots:
    void versionFromOwnResources();
    void probeInWritableFolder_data();
    void probeInWritableFolder();
    void probeLeavesExistingFileAlone();
    void probeInMissingFolder();
    void savedFileReplacesTheOldOneWhole();
    void savedFileRefused_data();
    void savedFileRefused();
    void templateHeldByAnotherProgram();
    void heldTemplateIsNotOpenedByOthers();
    void reasonsInBulgarian_data();
    void reasonsInBulgarian();
    void clientLibraryPlaces_data();
    void clientLibraryPlaces();
};

void WindowsPlatformTest::versionFromOwnResources() {
    // This test's own executable carries version information 7.8.65535.0 (version-probe.rc):
    // the halves of each 32-bit value, unsigned, without leading zeros; the built-in constant
    // is not what is read.
    QCOMPARE(app::GetFileVersionText(QStringLiteral("0.0.0.0")), QStringLiteral("7.8.65535.0"));
}

// The same folder in three spellings: bare, ending in a slash and ending in a backslash; the probe
// must succeed for each of them.
void WindowsPlatformTest::probeInWritableFolder_data() {
    QTest::addColumn<QString>("suffix");
    QTest::newRow("no separator at the end") << "";
    QTest::newRow("slash at the end") << "/";
    QTest::newRow("backslash at the end") << "\\";
}

// dir.path() uses forward slashes, and toNativeSeparators turns them into backslashes before the
// suffix is added, so the "slash at the end" row mixes both separators.
void WindowsPlatformTest::probeInWritableFolder() {
    QFETCH(QString, suffix);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(app::CanWriteToFolder(QDir::toNativeSeparators(dir.path()) + suffix));
    // Deleted as its handle closed: nothing is left.
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList());
}

// A file already named chk.tmp sits where the probe would write; the probe must report the folder
// as not writable rather than touch it, and the unchanged content proves it was left alone.
void WindowsPlatformTest::probeLeavesExistingFileAlone() {
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("chk.tmp"));
    writeFile(existing, "office notes\r\n");
    QVERIFY(!app::CanWriteToFolder(dir.path()));
    QCOMPARE(contentOf(existing), QByteArray("office notes\r\n"));
}

// dir.filePath only builds a name and creates nothing, so the folder the probe is given does not
// exist.
void WindowsPlatformTest::probeInMissingFolder() {
    QTemporaryDir dir;
    QVERIFY(!app::CanWriteToFolder(dir.filePath(QStringLiteral("missing"))));
}

// The old content is longer than the new, so a leftover tail would show if the save wrote over the
// old bytes in place; the single-entry listing shows that no temporary file was left behind.
void WindowsPlatformTest::savedFileReplacesTheOldOneWhole() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("дневник.txt"));
    writeFile(path, "the old log, longer than the new one");
    app::saveWholeFile(path, "LOG_ID\n1\n");
    QCOMPARE(contentOf(path), QByteArray("LOG_ID\n1\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("дневник.txt")});
}

// The way savedFileRefused makes a save fail; each row of savedFileRefused_data sets up one of
// these cases.
enum class SaveRefusal { FolderInPlace, HeldByAnotherProgram, NoSuchFolder };

// Each row pairs a setup with the Bulgarian reason expected after the colon of the error message.
void WindowsPlatformTest::savedFileRefused_data() {
    QTest::addColumn<SaveRefusal>("refusal");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder in the file's place")
        << SaveRefusal::FolderInPlace << QStringLiteral("това е папка, а не файл");
    // A spreadsheet has the old log open and shares nothing: the system refuses to replace it
    // as a file it may not touch, and the old log stays whole.
    QTest::newRow("held by another program")
        << SaveRefusal::HeldByAnotherProgram << QStringLiteral("нямате права за достъп");
    // Here the path lies inside a subfolder "няма" that is never created.
    QTest::newRow("no such folder") << SaveRefusal::NoSuchFolder
                                    << QStringLiteral("няма такъв файл или папка");
}

// Every row expects the same message frame, the native path followed by the reason, so the message
// shape and the reason text are both checked.
void WindowsPlatformTest::savedFileRefused() {
    QFETCH(SaveRefusal, refusal);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = refusal == SaveRefusal::NoSuchFolder
                             ? dir.filePath(QStringLiteral("няма/дневник.txt"))
                             : dir.filePath(QStringLiteral("дневник.txt"));
    // The other program's handle: opened for reading, sharing nothing.
    std::optional<app::ExclusiveFile> other;
    // mkpath creates a folder at the file's own path, so the save finds a directory where it
    // expects a file.
    if (refusal == SaveRefusal::FolderInPlace) {
        QVERIFY(QDir().mkpath(path));
    } else if (refusal == SaveRefusal::HeldByAnotherProgram) {
        writeFile(path, "old");
        // other keeps the non-sharing handle alive through the save and is reset before contentOf
        // runs, because contentOf could not open the file while it is held.
        other.emplace(app::ExclusiveFile::openForReading(path));
    }
    // If saveWholeFile throws nothing, message stays empty and the comparison below fails, so a
    // save that wrongly succeeds is caught.
    QString message;
    try {
        app::saveWholeFile(path, "new");
    } catch (const app::FileError& e) {
        message = e.message();
    }
    other.reset();
    QCOMPARE(
        message,
        QStringLiteral("Файлът %1 не може да бъде записан: %2").arg(QDir::toNativeSeparators(path), reason));
    // Only this row has an old file whose survival can be checked.
    if (refusal == SaveRefusal::HeldByAnotherProgram)
        QCOMPARE(contentOf(path), QByteArray("old"));
    // Nothing of the new file is left beside the old one.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    // The Files filter leaves out the folder made by FolderInPlace, so only the held log may
    // remain, and only in its own row.
    QCOMPARE(left, refusal == SaveRefusal::HeldByAnotherProgram ? QStringList{QStringLiteral("дневник.txt")}
                                                                : QStringList());
}

// The outside handle shares reading and writing, but openForReading asks for no sharing at all, so
// it still conflicts with any open handle.
void WindowsPlatformTest::templateHeldByAnotherProgram() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("INVOICE.fr3"));
    writeFile(path, "<report/>");
    // Another program has it open (an editor): our handle shares nothing, so it is refused.
    const HANDLE other =
        CreateFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    // Without this handle the refusal below would not be tested at all.
    QVERIFY(other != INVALID_HANDLE_VALUE);
    // The handle is closed in both branches before QFAIL or QCOMPARE, since either one returns
    // from the slot on failure and would otherwise leak it.
    try {
        app::ExclusiveFile::openForReading(path);
        CloseHandle(other);
        QFAIL("a template held by another program was opened");
    } catch (const app::FileError& e) {
        CloseHandle(other);
        QCOMPARE(
            e.message(),
            QStringLiteral("Файлът %1 се използва от друга програма").arg(QDir::toNativeSeparators(path)));
    }
}

// This is the reverse of the case above: while held lives, until the end of the slot, an ordinary
// QFile open for read and write must fail.
void WindowsPlatformTest::heldTemplateIsNotOpenedByOthers() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("INVOICE.fr3"));
    writeFile(path, "<report/>");
    // Held as a named const so that its handle stays open for the rest of the slot.
    const app::ExclusiveFile held = app::ExclusiveFile::openForReading(path);
    QFile other(path);
    QVERIFY(!other.open(QIODevice::ReadWrite));
}

// Each row gives a Windows error code for systemReason and the Bulgarian text it must return.
void WindowsPlatformTest::reasonsInBulgarian_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reason");
    // Both disk-full codes map to the same phrase.
    QTest::newRow("disk full") << int(ERROR_DISK_FULL) << "няма свободно място на диска";
    QTest::newRow("handle disk full") << int(ERROR_HANDLE_DISK_FULL) << "няма свободно място на диска";
    QTest::newRow("access denied") << int(ERROR_ACCESS_DENIED) << "нямате права за достъп";
    QTest::newRow("sharing") << int(ERROR_SHARING_VIOLATION) << "файлът се използва от друга програма";
    QTest::newRow("missing") << int(ERROR_FILE_NOT_FOUND) << "няма такъв файл или папка";
    QTest::newRow("exists") << int(ERROR_FILE_EXISTS) << "файлът вече съществува";
    // 17, which is also EEXIST's number: a Windows code is never read as an errno value.
    QTest::newRow("another disk") << int(ERROR_NOT_SAME_DEVICE) << "файлът е на друг диск";
    // A code with no text of its own falls back to a generic phrase that carries its number.
    QTest::newRow("unknown") << 54321 << "системна грешка № 54321";
}

void WindowsPlatformTest::reasonsInBulgarian() {
    QFETCH(int, code);
    QFETCH(QString, reason);
    QCOMPARE(app::systemReason(code), reason);
}

// Folder columns: the program's folder, the FIREBIRD variable and the registered install; an empty
// string means absent.
void WindowsPlatformTest::clientLibraryPlaces_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("firebird");
    QTest::addColumn<QString>("registered");
    QTest::addColumn<QStringList>("expected");
    // With no folder known, only bare names remain, gds32.dll before fbclient.dll.
    QTest::newRow("nothing installed") << ""
                                       << ""
                                       << "" << QStringList{"gds32.dll", "fbclient.dll"};
    // The order is the program folder, then the FIREBIRD folder and its bin, then the registered
    // folder and its bin, then the bare names; the program folder gets no bin entry, and the
    // registered path's trailing slash does not double.
    QTest::newRow("every place") << "C:/Program Files/Corvane"
                                 << "D:/Firebird"
                                 << "C:/Program Files/Firebird/Firebird_4_0/"
                                 << QStringList{"C:/Program Files/Corvane/gds32.dll",
                                                "C:/Program Files/Corvane/fbclient.dll",
                                                "D:/Firebird/gds32.dll",
                                                "D:/Firebird/fbclient.dll",
                                                "D:/Firebird/bin/gds32.dll",
                                                "D:/Firebird/bin/fbclient.dll",
                                                "C:/Program Files/Firebird/Firebird_4_0/gds32.dll",
                                                "C:/Program Files/Firebird/Firebird_4_0/fbclient.dll",
                                                "C:/Program Files/Firebird/Firebird_4_0/bin/gds32.dll",
                                                "C:/Program Files/Firebird/Firebird_4_0/bin/fbclient.dll",
                                                "gds32.dll",
                                                "fbclient.dll"};
    // Empty folders are skipped entirely rather than producing names such as "/gds32.dll".
    QTest::newRow("FIREBIRD alone") << ""
                                    << "C:/Firebird"
                                    << ""
                                    << QStringList{"C:/Firebird/gds32.dll",
                                                   "C:/Firebird/fbclient.dll",
                                                   "C:/Firebird/bin/gds32.dll",
                                                   "C:/Firebird/bin/fbclient.dll",
                                                   "gds32.dll",
                                                   "fbclient.dll"};
    // The registered path is the FIREBIRD folder spelled in another case and with a trailing
    // slash; it is listed once, in FIREBIRD's spelling.
    QTest::newRow("FIREBIRD is the registered instance")
        << "C:/Corvane"
        << "C:/Program Files/Firebird/Firebird_3_0"
        << "c:/program files/firebird/firebird_3_0/"
        << QStringList{"C:/Corvane/gds32.dll",
                       "C:/Corvane/fbclient.dll",
                       "C:/Program Files/Firebird/Firebird_3_0/gds32.dll",
                       "C:/Program Files/Firebird/Firebird_3_0/fbclient.dll",
                       "C:/Program Files/Firebird/Firebird_3_0/bin/gds32.dll",
                       "C:/Program Files/Firebird/Firebird_3_0/bin/fbclient.dll",
                       "gds32.dll",
                       "fbclient.dll"};
}

void WindowsPlatformTest::clientLibraryPlaces() {
    QFETCH(QString, program);
    QFETCH(QString, firebird);
    QFETCH(QString, registered);
    QFETCH(QStringList, expected);
    // An empty override means none was given, so the folder list decides the candidates.
    QCOMPARE(ClientLibrary::candidates({program, firebird, registered}, {}), expected);
    // A file named by FB_CLIENT_LIBRARY is the only one tried.
    QCOMPARE(ClientLibrary::candidates({program, firebird, registered}, QStringLiteral("E:/fb/fbclient.dll")),
             QStringList{"E:/fb/fbclient.dll"});
}

// Builds main on QCoreApplication with no GUI, and the moc include is needed because Q_OBJECT is
// declared in this .cpp.
QTEST_GUILESS_MAIN(WindowsPlatformTest)
#include "test_windows_platform.moc"
