/*
 * Helpers for the main frame. One checks whether a folder will take a new file by creating one
 * there and removing it at once. One reads the program's four-part file version. One builds the
 * version label from that version.
 */
#include "Frame.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#ifdef Q_OS_WIN
#include <vector>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace app {

bool CanWriteToFolder(const QString& folder) {
    QString path = folder;
    // Adds a separator only when the folder lacks a trailing one, so both "C:\data" and "C:\data\"
    // become "C:\data\chk.tmp".
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QDir::separator()))
        path += QDir::separator();
    path += QStringLiteral("chk.tmp");
#ifdef Q_OS_WIN
    // CREATE_NEW fails when chk.tmp already exists, and DELETE_ON_CLOSE lets the single
    // CloseHandle call also delete the file.
    const HANDLE handle =
        CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    return true;
#else
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        // O_EXCL with O_NOFOLLOW fails on an existing name or link, which gives false. An EINTR is
        // retried rather than read as "not writable".
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    // The file is ours alone (created exclusively), so removing it by name is safe.
    ::unlink(name.constData());
    ::close(fd);
    return true;
#endif
}

QString GetFileVersionText(const QString& builtIn) {
#ifdef Q_OS_WIN
    Q_UNUSED(builtIn);
    // The executable's own path; the buffer grows until the whole path fits.
    std::vector<wchar_t> path(MAX_PATH);
    // A truncated result returns a length equal to the buffer size, so the buffer doubles (260,
    // 520, ...) until the length is smaller than the buffer.
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size())
            break;
        path.resize(path.size() * 2);
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.data(), &ignored);
    if (size == 0)
        return {};
    std::vector<char> info(size);
    if (!GetFileVersionInfoW(path.data(), 0, size, info.data()))
        return {};
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    // The "\\" query returns the fixed block; a missing or short block gives an empty version.
    if (!VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) || !fixed ||
        fixedSize < sizeof(VS_FIXEDFILEINFO))
        return {};
    return QStringLiteral("%1.%2.%3.%4")
        .arg(HIWORD(fixed->dwFileVersionMS))
        .arg(LOWORD(fixed->dwFileVersionMS))
        .arg(HIWORD(fixed->dwFileVersionLS))
        .arg(LOWORD(fixed->dwFileVersionLS));
#else
    return builtIn;
#endif
}

QString versionLabelText(const QString& fileVersion) {
    return QStringLiteral("Преминаване към еврото") + QLatin1Char('\r') + QStringLiteral("Версия: ") +
           fileVersion;
}

} // namespace app
