#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>

namespace app {

// A file held by this process alone while it is open: on POSIX an exclusive, non-blocking
// advisory lock (flock), on Windows a handle opened without sharing. Every failure is
// raised as FileError naming the file's full path and the system's reason.
class ExclusiveFile {
public:
    // An existing regular file (or a link to one), for reading. Never waits: anything else
    // (a folder, a named pipe, a device) is refused at once. Raises when it is missing,
    // unreadable, not a regular file or held by another process.
    static ExclusiveFile openForReading(const QString& path);
    // A new file, for writing; never opens, truncates or replaces an existing one. Empty
    // when a file (or anything else) of that name exists already; raises on other failures.
    static std::optional<ExclusiveFile> createNew(const QString& path);

    ExclusiveFile(ExclusiveFile&& other) noexcept;
    ExclusiveFile& operator=(ExclusiveFile&&) = delete;
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;
    // Releases the lock and the handle; errors are dropped here (use close() to see them).
    ~ExclusiveFile();

    // What tells one state of a file's content from another: its size and the time of its
    // last change, in the system's finest unit.
    struct Stamp {
        qint64 size = 0;
        qint64 modified = 0;
        bool operator==(const Stamp&) const = default;
    };

    const QString& path() const { return path_; }
    qint64 size() const;
    Stamp stamp() const;
    // Up to maxSize bytes; 0 at the end.
    qint64 read(char* data, qint64 maxSize);
    void write(const char* data, qint64 size);
    // Flushes what was written to the disk; raises when the system reports a failure.
    void sync();
    // Flushes a folder's entries (a file just created in it) to the disk.
    static void syncFolder(const QString& path);
    // Releases the file now and raises when the system reports a failure (for a file
    // written to, a late write error).
    void close();

private:
#ifdef Q_OS_WIN
    using Handle = void*;
#else
    using Handle = int;
#endif
    ExclusiveFile(QString path, Handle handle) : path_(std::move(path)), handle_(handle) {}
    bool isOpen() const;

    QString path_;
    Handle handle_;
};

} // namespace app
