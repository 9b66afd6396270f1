#include "ReportLoader.h"

#include "app/core/ExclusiveFile.h"
#include "app/core/Termination.h"
#include "console/core/BackupFile.h"
#include "console/core/ConsoleError.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace console {

using app::ExclusiveFile;

namespace {

const QString kId = QStringLiteral("ID");
const QString kDescr = QStringLiteral("DESCR");

// A copy buffer: the full size, or as large as the source when that is smaller.
std::unique_ptr<char[]> makeBuffer(qint64 size) {
    return std::make_unique<char[]>(static_cast<size_t>(size));
}

// Step 11 of a replacement, whatever happened before it: the dataset is closed, which
// also drops an edit that was not posted.
class CloseOnExit {
public:
    explicit CloseOnExit(fb::TIBDataSet& dataSet) : dataSet_(dataSet) {}
    ~CloseOnExit() {
        try {
            dataSet_.Close();
        } catch (...) {
        }
    }
    CloseOnExit(const CloseOnExit&) = delete;
    CloseOnExit& operator=(const CloseOnExit&) = delete;

private:
    fb::TIBDataSet& dataSet_;
};

// Between the pieces of a copy: a program that is ending stops copying, and what it had
// begun is undone (a backup cut short is removed, a replacement rolled back). A forced end
// skips that: a backup is then left under a temporary name only, never as a B_ file.
void stopIfEnding() {
    if (app::termination::requested())
        throw FileError(QStringLiteral("Прекъснато: програмата се затваря"));
}

// Raises, naming the file, when the template file is not what it was when it was opened:
// another size or another time of its last change, or fewer bytes read than it had.
void requireUnchanged(const ExclusiveFile& file, const ExclusiveFile::Stamp& opened, qint64 copied) {
    const ExclusiveFile::Stamp now = file.stamp();
    if (now == opened && copied == opened.size)
        return;
    throw FileError(QStringLiteral("Файлът %1 беше променен от друга програма, докато се копираше "
                                   "(%2 байта при отварянето, %3 байта сега); шаблонът не е заменен")
                        .arg(QDir::toNativeSeparators(file.path()))
                        .arg(opened.size)
                        .arg(now.size));
}

} // namespace

ReportLoader::ReportLoader(fb::TDM& dm, app::MessageBoxes& boxes, QString folder, Clock now)
    : dm_(dm), boxes_(boxes), folder_(std::move(folder)), now_(std::move(now)) {}

QString ReportLoader::templatePath(const QString& name) const {
    return QDir(folder_).absoluteFilePath(name + QStringLiteral(".fr3"));
}

QString ReportLoader::backupFolder() const {
    return QDir(folder_).absoluteFilePath(QStringLiteral("Backup"));
}

bool ReportLoader::EnsureDirectory(const QString& path) {
    try {
        if (QFileInfo(path).isDir()) // a link to a folder counts
            return true;
        QDir().mkdir(path); // one level only: the parent must exist
        return QFileInfo(path).isDir();
    } catch (...) {
        return false;
    }
}

ReportLoader::Outcome ReportLoader::LoadReport(const QString& name) {
    // First of all, so that a missing or held file leaves before the database is touched.
    ExclusiveFile source = ExclusiveFile::openForReading(templatePath(name));
    // The template is the file as it was here; a program that ignores the lock and writes
    // to it meanwhile must not leave a mix of two states in the database.
    const ExclusiveFile::Stamp opened = source.stamp();
    fb::TIBDataSet& reports = dm_.IBReports;
    const CloseOnExit closeReports(reports); // runs before `source` is released

    dm_.IBT.startIfInactive();
    reports.Open();
    if (!reports.Locate(kId, name))
        return Outcome::NoRow; // nothing to replace, nothing to say

    makeBackup(name);

    reports.Edit();
    {
        // An empty template file empties the stored template (an empty blob, not NULL): the
        // file is the new template, taken as it is, and the backup keeps the old one.
        const qint64 bufferSize = std::clamp<qint64>(opened.size, 1, kBufferSize);
        const auto buffer = makeBuffer(bufferSize);
        const auto out = reports.CreateBlobWriteStream(kDescr);
        qint64 copied = 0;
        for (qint64 got; copied < opened.size &&
                         (got = source.read(buffer.get(), std::min(bufferSize, opened.size - copied))) > 0;) {
            stopIfEnding();
            out->write(buffer.get(), got); // the stream cuts it into segments
            copied += got;
        }
        requireUnchanged(source, opened, copied);
        out->close(); // hands the new blob to the pending edit
    }

    dm_.IBT.startIfInactive();
    try {
        reports.Post();
        dm_.IBT.commitRetainingIfActive();
    } catch (...) {
        const QString failure = currentErrorText();
        dm_.IBT.rollbackRetainingQuietly();
        reports.Cancel();
        boxes_.plain(QStringLiteral("НЕУСПЕШНО изпълнение") + QLatin1Char('\r') + failure);
        return Outcome::PostFailed;
    }
    return Outcome::Replaced;
}

void ReportLoader::makeBackup(const QString& name) {
    // No template is replaced without its backup.
    const QString folder = backupFolder();
    const bool folderExisted = QFileInfo(folder).isDir();
    if (!EnsureDirectory(folder))
        throw FileError(QStringLiteral("Папката за архивни копия %1 липсва и не може да бъде създадена")
                            .arg(QDir::toNativeSeparators(folder)));

    BackupFile::removeLeftovers(folder, name);
    const auto in = dm_.IBReports.CreateBlobReadStream(kDescr);
    BackupFile out(folder, name, now_());
    // The stored size is not known before reading, so the full buffer is used here.
    const auto buffer = makeBuffer(kBufferSize);
    for (qint64 got; (got = in->read(buffer.get(), kBufferSize)) > 0;) {
        stopIfEnding();
        out.write(buffer.get(), got);
    }
    in->close();
    // On the disk before the new template can be committed; a failure on the way leaves
    // no backup file behind and the template as it was.
    out.commit();
    if (!folderExisted)
        ExclusiveFile::syncFolder(folder_); // the new Backup folder's own entry
}

} // namespace console
