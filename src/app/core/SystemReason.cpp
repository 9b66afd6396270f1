/*
 * Turns a system error code into the operator's Bulgarian reason text for the file messages built
 * in ExclusiveFile and SavedFile. On POSIX the code is an errno value, and on Windows a
 * GetLastError value. Each platform has its own table, and only one of the two is compiled. A code
 * that is not in the table falls back to a generic text carrying its number, so a reason is always
 * produced.
 */
#include "SystemReason.h"

#include <cerrno>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace app {

namespace {

#ifndef Q_OS_WIN
// Returns string literals, which live for the whole program, or nullptr for a code not listed;
// systemReason treats nullptr as "unknown".
const char* posixReason(int code) {
    switch (code) {
    case ENOENT:
        return "няма такъв файл или папка";
    case EACCES:
        return "нямате права за достъп";
    case EPERM:
        return "операцията не е разрешена";
    case EISDIR:
        return "това е папка, а не файл";
    case ENOTDIR:
        return "част от пътя не е папка";
    case ELOOP:
        return "твърде много символни връзки по пътя (или връзка, която сочи към себе си)";
    case ENAMETOOLONG:
        return "името на файла е твърде дълго";
    case ENOSPC:
        return "няма свободно място на диска";
#ifdef EDQUOT
    // Guarded by #ifdef because not every POSIX system defines EDQUOT, and the same holds for
    // ESTALE below.
    case EDQUOT:
        return "дисковата квота е изчерпана";
#endif
    case EROFS:
        return "файловата система е само за четене";
    case EIO:
        return "входно-изходна грешка (повреден диск или носител)";
    case EMFILE:
        return "програмата има твърде много отворени файлове";
    case ENFILE:
        return "системата има твърде много отворени файлове";
    case EBUSY:
        return "файлът или устройството е заето";
    case ETXTBSY:
        return "файлът се използва в момента";
    // Where EWOULDBLOCK equals EAGAIN, a second case label with the same value would not compile.
    // The #if keeps one shared case, and ENOTSUP and EOPNOTSUPP are handled the same way below.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
        return "файлът е заключен или временно недостъпен";
    case ENXIO:
        return "няма такова устройство или адрес";
    case ENODEV:
        return "устройството не поддържа тази операция";
    case EFBIG:
        return "файлът е по-голям от позволеното";
    case EOVERFLOW:
        return "файлът е твърде голям";
    case EINVAL:
        return "недопустима операция за този файл";
    case EEXIST:
        return "файлът вече съществува";
    case ENOMEM:
        return "недостатъчно памет";
    case ENOLCK:
        return "няма свободни заключвания на файлове";
    case EBADF:
        return "файлът не е отворен правилно";
    case EXDEV:
        return "файлът е на друг диск";
#ifdef ESTALE
    case ESTALE:
        return "мрежовият файл вече не е достъпен";
#endif
    case ETIMEDOUT:
        return "изтече времето за изчакване";
    case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
    case ENOTSUP:
#endif
        return "операцията не се поддържа от файловата система";
    case EINTR:
        return "операцията беше прекъсната";
    default:
        return nullptr;
    }
}
#else
// Several Windows codes share one text; for example, both FILE_NOT_FOUND and PATH_NOT_FOUND read
// "no such file or folder". ERROR_DIRECTORY_NOT_SUPPORTED is the code SavedFile passes when the
// target is a folder.
const char* windowsReason(int code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "няма такъв файл или папка";
    case ERROR_ACCESS_DENIED:
        return "нямате права за достъп";
    case ERROR_DIRECTORY_NOT_SUPPORTED:
        return "това е папка, а не файл";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return "файлът се използва от друга програма";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "няма свободно място на диска";
    case ERROR_WRITE_PROTECT:
        return "дискът е защитен срещу запис";
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
        return "името на файла е твърде дълго";
    case ERROR_INVALID_NAME:
        return "недопустимо име на файл";
    case ERROR_TOO_MANY_OPEN_FILES:
        return "програмата има твърде много отворени файлове";
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_IO_DEVICE:
        return "входно-изходна грешка (повреден диск или носител)";
    case ERROR_NOT_READY:
        return "устройството не е готово";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return "файлът вече съществува";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return "недостатъчно памет";
    case ERROR_NOT_SAME_DEVICE:
        return "файлът е на друг диск";
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_BAD_NETPATH:
        return "мрежовата папка не е достъпна";
    default:
        return nullptr;
    }
}
#endif

} // namespace

// Picks the compiled platform's table. The literals are Cyrillic UTF-8, hence fromUtf8.
QString systemReason(int code) {
#ifdef Q_OS_WIN
    const char* text = windowsReason(code);
#else
    const char* text = posixReason(code);
#endif
    // An unlisted code, such as 9999, gives "системна грешка № 9999", with the number printed in
    // decimal on both platforms.
    return text ? QString::fromUtf8(text) : QStringLiteral("системна грешка № %1").arg(code);
}

} // namespace app
