/*
 * Saves the rows of the monitor log to a TSV file in the Backup subfolder. keepLog reads the whole
 * table through the ordered select, logText renders the field names and then each row's cell
 * texts, and write publishes the result through app::WholeFile. Any failure is swallowed, and the
 * dataset is closed again.
 */
#include "LogKeeper.h"

#include "app/core/TsvText.h"
#include "app/core/WholeFile.h"
#include "console/core/ReportLoader.h"
#include "data/components/DataSetCells.h"
#include "data/components/TDataSource.h"
#include "data/components/WholeTableRead.h"

#include <QDir>

namespace console {

namespace {

const QString kStem = QStringLiteral("EURO_LOG");
// Beyond this many kept logs in one second something else is wrong.
constexpr int kMaxFilesPerSecond = 100;

// The log's lines as the monitor saves them; empty when it has none.
QByteArray logText(fb::TIBDataSet& log, const fb::RawTextColumns& raw) {
    fb::TDataSource source(&log);
    // The raw-text columns from the whole-table read go to the source before the cells are built
    // from it.
    source.RawText = raw;
    fb::DataSetCells cells(source);
    cells.refreshColumns();
    if (cells.rowCount() == 0)
        return {};
    QStringList header;
    for (int column = 0; column < log.FieldCount(); ++column)
        header << log.FieldName(column);
    app::TsvText text(header);
    for (int row = 0; row < cells.rowCount(); ++row) {
        QStringList line;
        for (int column = 0; column < log.FieldCount(); ++column)
            line << cells.text(row, column);
        text.addRow(line);
    }
    return text.bytes();
}

void write(const QString& folder, const QDateTime& now, const QByteArray& bytes) {
    const QString backup = QDir(folder).absoluteFilePath(QStringLiteral("Backup"));
    // A Backup folder that cannot be made ends the write without a word; only that one level is
    // created.
    if (!ReportLoader::EnsureDirectory(backup))
        return;
    const QString base = backup + QLatin1Char('/') + kStem + QLatin1Char('_') +
                         now.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    // Clears the temporary files that a forced end left from earlier log writes before the new one
    // starts.
    app::WholeFile::removeLeftovers(backup, kStem);
    app::WholeFile file(backup, kStem, base + QStringLiteral(".tsv"));
    file.write(bytes.constData(), bytes.size());
    // Names: base.tsv, then base_2.tsv, base_3.tsv for starts in the same second.
    file.publishNew(
        [&](int n) {
            return base + (n == 1 ? QString() : QStringLiteral("_%1").arg(n)) + QStringLiteral(".tsv");
        },
        kMaxFilesPerSecond);
}

} // namespace

void keepLog(fb::TDM& dm, const QString& folder, const QDateTime& now) {
    fb::TIBDataSet& log = dm.IBEuroLog;
    try {
        log.Close();
        log.setSelectSQL(fb::TDM::kLogSelectOrdered);
        const fb::RawTextColumns raw = fb::readWholeTable(log, dm.IBT);
        const QByteArray bytes = logText(log, raw);
        log.Close();
        if (!bytes.isEmpty())
            write(folder, now, bytes);
    } catch (...) {
        // Nothing is shown: the write probe already tells of a folder that cannot be written to.
        try {
            // Closing after a failure must not raise out of keepLog either, so its own failure is
            // swallowed.
            log.Close();
        } catch (...) {
        }
    }
}

} // namespace console
