#pragma once

#include "app/core/ExclusiveFile.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace console {

// The backup of one stored template while it is written: a new file
// "<folder>/B_<name>_<yymmddhhnnss>.FR3" (with "_2", "_3", ... before ".FR3" when that name
// is taken; an existing file is never opened or replaced). Unless committed, it is removed
// when this goes away, so that a backup cut short never lies about as if it were one.
class BackupFile {
public:
    // Raises FileError when no backup file can be created.
    BackupFile(const QString& folder, const QString& name, const QDateTime& stamp);
    ~BackupFile();
    BackupFile(const BackupFile&) = delete;
    BackupFile& operator=(const BackupFile&) = delete;

    const QString& path() const { return file_->path(); }
    void write(const char* data, qint64 size);
    // Flushes the whole backup and its folder entry to the disk and closes it: from here on
    // it stays, also after a power cut. Raises (and the backup is removed) on a failure.
    void commit();

private:
    QString folder_;
    std::optional<app::ExclusiveFile> file_;
    bool committed_ = false;
};

} // namespace console
