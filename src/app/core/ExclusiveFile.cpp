#include "ExclusiveFile.h"

#include "app/core/FileError.h"
#include "app/core/SystemReason.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace app {

namespace {

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void fail(const QString& what, const QString& path, int code) {
    throw FileError(what.arg(shown(path), systemReason(code)));
}

[[noreturn]] void held(const QString& path) {
    throw FileError(QStringLiteral("Файлът %1 се използва от друга програма").arg(shown(path)));
}

const QString kCannotOpen = QStringLiteral("Файлът %1 не може да бъде отворен: %2");
const QString kCannotCreate = QStringLiteral("Файлът %1 не може да бъде създаден: %2");
const QString kCannotRead = QStringLiteral("Грешка при четене от файла %1: %2");
const QString kCannotWrite = QStringLiteral("Грешка при запис във файла %1: %2");
const QString kCannotClose = QStringLiteral("Грешка при затваряне на файла %1: %2");
const QString kCannotSync = QStringLiteral("Файлът %1 не може да бъде записан на диска: %2");
const QString kCannotSyncFolder = QStringLiteral("Папката %1 не може да бъде записана на диска: %2");

[[noreturn]] void notAFile(const QString& path, const char* what) {
    throw FileError(kCannotOpen.arg(shown(path), QString::fromUtf8(what)));
}

} // namespace

#ifdef Q_OS_WIN

namespace {
const HANDLE kClosed = INVALID_HANDLE_VALUE;
}

ExclusiveFile ExclusiveFile::openForReading(const QString& path) {
    // Share mode 0: nobody else may open the file while we hold it, and we cannot open a
    // file that somebody holds.
    const HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(shown(path).utf16()), GENERIC_READ, 0, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION)
            held(path);
        // A folder cannot be opened as a file and reads as "access denied": say what it is.
        if (code == ERROR_ACCESS_DENIED) {
            const DWORD attributes = GetFileAttributesW(reinterpret_cast<LPCWSTR>(shown(path).utf16()));
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
                notAFile(path, "това е папка, а не файл");
        }
        fail(kCannotOpen, path, static_cast<int>(code));
    }
    if (GetFileType(h) != FILE_TYPE_DISK) { // a pipe, a console, a device
        CloseHandle(h);
        notAFile(path, "това не е обикновен файл");
    }
    return ExclusiveFile(path, h);
}

std::optional<ExclusiveFile> ExclusiveFile::createNew(const QString& path) {
    const HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(shown(path).utf16()), GENERIC_WRITE, 0, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
            return std::nullopt;
        fail(kCannotCreate, path, static_cast<int>(code));
    }
    return ExclusiveFile(path, h);
}

ExclusiveFile::~ExclusiveFile() {
    if (isOpen())
        CloseHandle(handle_);
}

qint64 ExclusiveFile::size() const {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_, &size))
        fail(kCannotRead, path_, static_cast<int>(GetLastError()));
    return size.QuadPart;
}

ExclusiveFile::Stamp ExclusiveFile::stamp() const {
    FILETIME written;
    if (!GetFileTime(handle_, nullptr, nullptr, &written))
        fail(kCannotRead, path_, static_cast<int>(GetLastError()));
    return {size(), static_cast<qint64>((static_cast<quint64>(written.dwHighDateTime) << 32) |
                                        written.dwLowDateTime)};
}

qint64 ExclusiveFile::read(char* data, qint64 maxSize) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(qMin<qint64>(maxSize, 1 << 30));
    if (!ReadFile(handle_, data, want, &got, nullptr))
        fail(kCannotRead, path_, static_cast<int>(GetLastError()));
    return got;
}

void ExclusiveFile::write(const char* data, qint64 size) {
    while (size > 0) {
        DWORD done = 0;
        const DWORD want = static_cast<DWORD>(qMin<qint64>(size, 1 << 30));
        if (!WriteFile(handle_, data, want, &done, nullptr))
            fail(kCannotWrite, path_, static_cast<int>(GetLastError()));
        data += done;
        size -= done;
    }
}

void ExclusiveFile::sync() {
    if (!FlushFileBuffers(handle_))
        fail(kCannotSync, path_, static_cast<int>(GetLastError()));
}

void ExclusiveFile::syncFolder(const QString&) {
    // NTFS keeps its folder entries in its journal; a file flushed whole is found after a crash.
}

void ExclusiveFile::close() {
    if (!isOpen())
        return;
    const HANDLE h = handle_;
    handle_ = kClosed;
    if (!CloseHandle(h))
        fail(kCannotClose, path_, static_cast<int>(GetLastError()));
}

#else

namespace {
constexpr int kClosed = -1;

int openRetrying(const QByteArray& name, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(name.constData(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Advisory, so it keeps out whoever asks for it too (another instance, a cooperating
// editor); it cannot keep out a program that ignores locks.
void lockOrFail(int fd, const QString& path) {
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0)
        return;
    const int code = errno;
    ::close(fd);
    if (code == EWOULDBLOCK)
        held(path);
    fail(kCannotOpen, path, code);
}

// What stands at a path that is not a regular file, as the operator is told.
const char* kindOfNonRegular(mode_t mode) {
    if (S_ISDIR(mode))
        return "това е папка, а не файл";
    if (S_ISFIFO(mode))
        return "това е именуван канал, а не обикновен файл";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "това е устройство, а не обикновен файл";
    if (S_ISSOCK(mode))
        return "това е сокет, а не обикновен файл";
    return "това не е обикновен файл";
}
} // namespace

ExclusiveFile ExclusiveFile::openForReading(const QString& path) {
    // Non-blocking, so that a named pipe or a device cannot hold the window: such an open
    // returns at once and is refused below. No controlling terminal is ever taken.
    const int fd = openRetrying(QFile::encodeName(path), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        fail(kCannotOpen, path, errno);
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        fail(kCannotOpen, path, code);
    }
    if (!S_ISREG(st.st_mode)) { // a link counts as what it leads to
        ::close(fd);
        notAFile(path, kindOfNonRegular(st.st_mode));
    }
    // A regular file's reads never wait on the flag; dropped all the same, for plain reads.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    lockOrFail(fd, path);
    return ExclusiveFile(path, fd);
}

std::optional<ExclusiveFile> ExclusiveFile::createNew(const QString& path) {
    // O_EXCL: an existing name (also a dangling link) is never opened or truncated.
    const int fd =
        openRetrying(QFile::encodeName(path), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST)
            return std::nullopt;
        fail(kCannotCreate, path, errno);
    }
    try {
        lockOrFail(fd, path);
    } catch (...) {
        // Created by us alone a moment ago: an empty file must not stay behind as a backup.
        ::unlink(QFile::encodeName(path).constData());
        throw;
    }
    return ExclusiveFile(path, fd);
}

ExclusiveFile::~ExclusiveFile() {
    if (isOpen())
        ::close(handle_); // the lock goes with the last descriptor
}

qint64 ExclusiveFile::size() const {
    struct stat st = {};
    if (::fstat(handle_, &st) != 0)
        fail(kCannotRead, path_, errno);
    return st.st_size;
}

ExclusiveFile::Stamp ExclusiveFile::stamp() const {
    struct stat st = {};
    if (::fstat(handle_, &st) != 0)
        fail(kCannotRead, path_, errno);
    return {st.st_size, static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

qint64 ExclusiveFile::read(char* data, qint64 maxSize) {
    qint64 total = 0;
    while (total < maxSize) {
        const ssize_t got = ::read(handle_, data + total, static_cast<size_t>(maxSize - total));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(kCannotRead, path_, errno);
        }
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

void ExclusiveFile::write(const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t done = ::write(handle_, data, static_cast<size_t>(size));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            fail(kCannotWrite, path_, errno);
        }
        data += done;
        size -= done;
    }
}

void ExclusiveFile::sync() {
    int rc;
    do {
        rc = ::fsync(handle_);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        fail(kCannotSync, path_, errno);
}

void ExclusiveFile::syncFolder(const QString& path) {
    const int fd = openRetrying(QFile::encodeName(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail(kCannotSyncFolder, path, errno);
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    const int code = errno;
    ::close(fd);
    // Some file systems cannot sync a folder at all; they keep nothing back that could be.
    if (rc != 0 && code != EINVAL && code != EOPNOTSUPP && code != ENOTSUP)
        fail(kCannotSyncFolder, path, code);
}

void ExclusiveFile::close() {
    if (!isOpen())
        return;
    const int fd = handle_;
    handle_ = kClosed;
    if (::close(fd) != 0 && errno != EINTR)
        fail(kCannotClose, path_, errno);
}

#endif

// Common to both systems, each with its own closed handle.
bool ExclusiveFile::isOpen() const {
    return handle_ != kClosed;
}

ExclusiveFile::ExclusiveFile(ExclusiveFile&& other) noexcept : path_(other.path_), handle_(other.handle_) {
    other.handle_ = kClosed;
}

} // namespace app
