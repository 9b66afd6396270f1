#include "WholeFile.h"

#include "app/core/FileError.h"
#include "app/core/SystemReason.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace app {

namespace {

constexpr int kNameAttempts = 16;

// "The file exists" in the system's own codes, which systemReason reads.
#ifdef Q_OS_WIN
constexpr int kExistsCode = ERROR_FILE_EXISTS;
#else
constexpr int kExistsCode = EEXIST;
#endif

// Whether a rename was refused because something already has the name.
bool nameTaken(int code) {
#ifdef Q_OS_WIN
    return code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
#else
    return code == EEXIST;
#endif
}

// Renames `from` to `to` unless something has the name `to`; 0, or the system's own code of
// the failure (errno, or GetLastError() on Windows), read straight after the call that failed.
int renameNew(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
    const QString nativeFrom = QDir::toNativeSeparators(from), nativeTo = QDir::toNativeSeparators(to);
    if (MoveFileExW(reinterpret_cast<LPCWSTR>(nativeFrom.utf16()),
                    reinterpret_cast<LPCWSTR>(nativeTo.utf16()), MOVEFILE_WRITE_THROUGH))
        return 0;
    return static_cast<int>(GetLastError());
#else
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the one-step form: a second link, then the temporary name goes.
    if (::link(source.constData(), target.constData()) != 0)
        return errno;
    ::unlink(source.constData());
    return 0;
#endif
}

QString temporaryPattern(const QString& stem) {
    return QStringLiteral("^\\.%1\\.[0-9a-f]{8}\\.tmp$").arg(QRegularExpression::escape(stem));
}

} // namespace

WholeFile::WholeFile(const QString& folder, const QString& stem, const QString& shownAs)
    : folder_(folder), shownAs_(shownAs) {
    for (int attempt = 0; !file_ && attempt < kNameAttempts; ++attempt) {
        temporary_ = QStringLiteral("%1/.%2.%3.tmp")
                         .arg(folder, stem)
                         .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        try {
            if (std::optional<ExclusiveFile> created = ExclusiveFile::createNew(temporary_))
                file_.emplace(std::move(*created));
        } catch (const FileError& e) {
            throw shown(e);
        }
    }
    if (!file_)
        throw FileError(QStringLiteral("Файлът %1 не може да бъде създаден: %2")
                            .arg(QDir::toNativeSeparators(shownAs_), systemReason(kExistsCode)));
}

WholeFile::~WholeFile() {
    if (published_)
        return;
    file_.reset();             // released before it is removed (Windows removes no open file)
    QFile::remove(temporary_); // created by us alone, so the name is ours
}

FileError WholeFile::shown(const FileError& e) const {
    QString message = e.message();
    message.replace(QDir::toNativeSeparators(temporary_), QDir::toNativeSeparators(shownAs_));
    return FileError(message);
}

void WholeFile::write(const char* data, qint64 size) {
    try {
        file_->write(data, size);
    } catch (const FileError& e) {
        throw shown(e);
    }
}

void WholeFile::flushAndClose() {
    try {
        file_->sync();
        file_->close(); // a late write error shows here
    } catch (const FileError& e) {
        throw shown(e);
    }
}

void WholeFile::published() {
    published_ = true;
    try {
        ExclusiveFile::syncFolder(folder_);
    } catch (const FileError&) {
        // The file is there, whole; only its folder entry may wait for the system's own flush.
    }
}

QString WholeFile::publishNew(const std::function<QString(int)>& candidate, int attempts) {
    flushAndClose();
    for (int n = 1; n <= attempts; ++n) {
        const QString path = candidate(n);
        const int code = renameNew(temporary_, path);
        if (code == 0) {
            published();
            return path;
        }
        if (!nameTaken(code))
            throw FileError(QStringLiteral("Файлът %1 не може да бъде записан: %2")
                                .arg(QDir::toNativeSeparators(path), systemReason(code)));
    }
    return {};
}

void WholeFile::removeLeftovers(const QString& folder, const QString& stem) {
    const QRegularExpression pattern(temporaryPattern(stem));
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!pattern.match(name).hasMatch())
            continue;
        const QString path = dir.filePath(name);
        try {
            // Held by a process that writes it still: the lock is refused and it stays.
            const ExclusiveFile held = ExclusiveFile::openForReading(path);
#ifndef Q_OS_WIN
            QFile::remove(path); // removed while held, so nobody takes it up meanwhile
            continue;
#endif
        } catch (const FileError&) {
            continue;
        }
        QFile::remove(path);
    }
}

} // namespace app
