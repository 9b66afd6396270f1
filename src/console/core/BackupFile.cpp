/*
 * Writes the backup of one stored template through app::WholeFile and gives it its name only when
 * commit publishes it. The constructor fixes a base path from the folder, the name and a stamp to
 * the second with a two-digit year; commit asks publishNew for a free name built from that base
 * and raises FileError when it gets an empty path back.
 */
#include "BackupFile.h"

#include "console/core/ConsoleError.h"

#include <QDir>

namespace console {

namespace {
// Beyond this many backups of one template in one second something else is wrong.
constexpr int kMaxBackupsPerSecond = 1000;

// The same stem serves for the temporary file and for removeLeftovers, so the leftovers of one
// template are found again under it.
QString stemOf(const QString& name) {
    return QStringLiteral("B_") + name;
}
} // namespace

BackupFile::BackupFile(const QString& folder, const QString& name, const QDateTime& stamp)
    : folder_(folder), base_(folder + QLatin1Char('/') + stemOf(name) + QLatin1Char('_') +
                             stamp.toString(QStringLiteral("yyMMddHHmmss"))),
      file_(folder, stemOf(name), base_ + QStringLiteral(".FR3")) {}

void BackupFile::removeLeftovers(const QString& folder, const QString& name) {
    app::WholeFile::removeLeftovers(folder, stemOf(name));
}

QString BackupFile::commit() {
    const QString path = file_.publishNew(
        [this](int n) {
            // Candidate n: 1 gives base_ + ".FR3", 2 gives base_ + "_2.FR3", and so on.
            return base_ + (n == 1 ? QString() : QStringLiteral("_%1").arg(n)) + QStringLiteral(".FR3");
        },
        kMaxBackupsPerSecond);
    if (path.isEmpty())
        throw FileError(QStringLiteral("Няма свободно име за архивно копие %1 в папката %2")
                            .arg(QDir::toNativeSeparators(base_ + QStringLiteral(".FR3")),
                                 QDir::toNativeSeparators(folder_)));
    return path;
}

} // namespace console
