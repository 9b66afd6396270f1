#pragma once

#include "app/core/WholeFile.h"

#include <QDateTime>
#include <QString>

namespace console {

// The backup of one stored template while it is written. It is written under a temporary
// name in the folder and becomes "<folder>/B_<name>_<yymmddhhnnss>.FR3" (with "_2", "_3", ...
// before ".FR3" when that name is taken; an existing file is never opened or replaced) only
// once it is whole and on the disk. A backup cut short, also by the forced end of the process,
// never lies about under a name that says it is whole; the temporary file that a forced end
// leaves is removed by removeLeftovers before the next backup of the same template.
class BackupFile {
public:
    // Raises FileError when no backup file can be created.
    BackupFile(const QString& folder, const QString& name, const QDateTime& stamp);

    // Removes what backups of the template `name` cut short by a forced end left in `folder`.
    static void removeLeftovers(const QString& folder, const QString& name);

    void write(const char* data, qint64 size) { file_.write(data, size); }
    // Flushes the whole backup to the disk and gives it its name: from here on it stays, also
    // after a power cut. Raises (and nothing is left) on a failure. Returns the backup's path.
    QString commit();

private:
    QString folder_;
    QString base_;
    app::WholeFile file_;
};

} // namespace console
