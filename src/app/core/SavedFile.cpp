#include "SavedFile.h"

#include "app/core/SystemReason.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace app {

namespace {

#ifdef Q_OS_WIN
constexpr int kIsFolderCode = ERROR_DIRECTORY_NOT_SUPPORTED;
int systemCode() {
    return static_cast<int>(GetLastError());
}
void clearSystemCode() {
    SetLastError(0);
}
bool syncToDisk(QFileDevice& file) {
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle())));
}
#else
constexpr int kIsFolderCode = EISDIR;
int systemCode() {
    return errno;
}
void clearSystemCode() {
    errno = 0;
}
bool syncToDisk(QFileDevice& file) {
    return ::fsync(file.handle()) == 0;
}
#endif

[[noreturn]] void fail(const QString& path, const QString& reason) {
    throw FileError(
        QStringLiteral("Файлът %1 не може да бъде записан: %2").arg(QDir::toNativeSeparators(path), reason));
}

} // namespace

void saveWholeFile(const QString& path, const QByteArray& bytes) {
    // QSaveFile refuses a folder's name with a text of its own; the operator reads the system's.
    if (QFileInfo(path).isDir())
        fail(path, systemReason(kIsFolderCode));
    QSaveFile file(path);
    // Each step starts with no code and its code is read as soon as it returns, before
    // anything of ours runs: a step that fails without a system call failing (Qt's own checks)
    // must not show the code that an earlier step's inner calls left behind, and the message
    // and the temporary's removal as `file` goes may set codes of their own. Where Qt failed
    // without a code, its own (English) text is shown.
    const auto failWithCode = [&](int code) {
        fail(path, code != 0 ? systemReason(code) : file.errorString());
    };
    clearSystemCode();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        failWithCode(systemCode());
    // Unbuffered, and synced here: QSaveFile's commit passes over a buffered write that the
    // disk refused (a full disk, a size limit) and a failed sync, and would publish what
    // reached the disk.
    clearSystemCode();
    if (file.write(bytes) != bytes.size())
        failWithCode(systemCode());
    clearSystemCode();
    if (!syncToDisk(file))
        failWithCode(systemCode());
    clearSystemCode();
    if (!file.commit())
        failWithCode(systemCode());
}

} // namespace app
