#include "BackupFile.h"

#include "console/core/ConsoleError.h"

#include <QDir>
#include <QFile>

namespace console {

using app::ExclusiveFile;

namespace {
// Beyond this many backups of one template in one second something else is wrong.
constexpr int kMaxBackupsPerSecond = 1000;
} // namespace

BackupFile::BackupFile(const QString& folder, const QString& name, const QDateTime& stamp) : folder_(folder) {
    const QString base = folder + QStringLiteral("/B_") + name + QLatin1Char('_') +
                         stamp.toString(QStringLiteral("yyMMddHHmmss"));
    for (int n = 1; !file_; ++n) {
        if (n > kMaxBackupsPerSecond)
            throw FileError(QStringLiteral("Няма свободно име за архивно копие %1 в папката %2")
                                .arg(QDir::toNativeSeparators(base + QStringLiteral(".FR3")),
                                     QDir::toNativeSeparators(folder)));
        const QString suffix = n == 1 ? QString() : QStringLiteral("_%1").arg(n);
        if (auto created = ExclusiveFile::createNew(base + suffix + QStringLiteral(".FR3")))
            file_.emplace(std::move(*created));
    }
}

BackupFile::~BackupFile() {
    if (committed_)
        return;
    const QString path = file_->path();
    file_.reset();       // released before it is removed (Windows removes no open file)
    QFile::remove(path); // created by us alone, so the name is ours
}

void BackupFile::write(const char* data, qint64 size) {
    file_->write(data, size);
}

void BackupFile::commit() {
    file_->sync();
    file_->close(); // a late write error shows here
    ExclusiveFile::syncFolder(folder_);
    committed_ = true;
}

} // namespace console
