/*
 * Implements writeWholeFile. It first creates a hidden temporary file with a random hex suffix
 * exclusively in the target's folder. It writes, syncs and closes that file, then moves it over
 * the target with a replacing rename (MoveFileExW on Windows, std::rename elsewhere). Last, it
 * syncs the folder itself. Any FileError that escapes has the temporary path in its message
 * replaced by the target path.
 */
#include "WholeFile.h"

#include "app/core/ExclusiveFile.h"
#include "app/core/FileError.h"
#include "app/core/SystemReason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace monitor {

namespace {

// Each attempt draws a fresh random 32-bit suffix. Only when createNew() yields no file sixteen
// times in a row does the write give up with the "exists" reason.
constexpr int kNameAttempts = 16;

// Renames `from` to `to`, replacing a file at `to` in one step; 0 or the system's error code.
int replaceFile(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
    const QString nativeFrom = QDir::toNativeSeparators(from), nativeTo = QDir::toNativeSeparators(to);
    if (MoveFileExW(reinterpret_cast<LPCWSTR>(nativeFrom.utf16()),
                    reinterpret_cast<LPCWSTR>(nativeTo.utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    return static_cast<int>(GetLastError());
#else
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0
                                                                                                    : errno;
#endif
}

} // namespace

void writeWholeFile(const QString& path, const QByteArray& bytes) {
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    std::optional<app::ExclusiveFile> file;
    QString temporary;
    // Named after the file the operator chose, which is the one they know.
    auto namedAfterTarget = [&](const app::FileError& e) {
        QString message = e.message();
        message.replace(QDir::toNativeSeparators(temporary), QDir::toNativeSeparators(path));
        return app::FileError(message);
    };
    for (int attempt = 0; !file && attempt < kNameAttempts; ++attempt) {
        // Example: for /data/log.csv this gives /data/.log.csv.0a1b2c3d.tmp, beside the target so
        // the final rename stays within one folder.
        temporary = QStringLiteral("%1/.%2.%3.tmp")
                        .arg(folder, target.fileName())
                        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        try {
            if (std::optional<app::ExclusiveFile> created = app::ExclusiveFile::createNew(temporary))
                file.emplace(std::move(*created));
        } catch (const app::FileError& e) {
            // A creation error, as opposed to a taken name, ends the loop at once instead of
            // trying another name.
            throw namedAfterTarget(e);
        }
    }
    if (!file)
        throw app::FileError(QStringLiteral("Файлът %1 не може да бъде създаден: %2")
                                 .arg(QDir::toNativeSeparators(path), app::systemReason(EEXIST)));
    try {
        file->write(bytes.constData(), bytes.size());
        file->sync();
        file->close();
        if (const int code = replaceFile(temporary, path); code != 0)
            throw app::FileError(QStringLiteral("Файлът %1 не може да бъде записан: %2")
                                     .arg(QDir::toNativeSeparators(path), app::systemReason(code)));
    } catch (const app::FileError& e) {
        // reset() ends the ExclusiveFile before the temporary is deleted, so neither a failed
        // write nor a failed rename leaves the temporary in the folder.
        file.reset();
        QFile::remove(temporary);
        throw namedAfterTarget(e);
    }
    try {
        app::ExclusiveFile::syncFolder(folder);
    } catch (const app::FileError&) {
        // The file is there, whole; only its folder entry may wait for the system's own flush.
    }
}

} // namespace monitor
