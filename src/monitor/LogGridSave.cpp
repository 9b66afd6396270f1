// The log grid's Save: the whole log into a text file, for support after the run.

#include "monitor/LogGrid.h"

#include "app/core/FileError.h"
#include "app/core/SavedFile.h"
#include "app/core/TsvText.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>

namespace monitor {

QByteArray LogGrid::logFileContents() const {
    const QList<int> columns = shownColumns();
    QStringList header;
    for (int column : columns)
        header << model_->fieldName(column);
    // Every line, in the grid's order.
    LogProxyModel everyLine(model_);
    everyLine.sort(proxy_->sortColumn(), proxy_->sortOrder());
    app::TsvText text(header);
    text.addRows(everyLine, columns);
    return text.bytes();
}

void LogGrid::saveLog() {
    // Offered in the current directory and stamped with the local time to the second, so two saves
    // do not propose the same name unless they fall in the same second.
    const QString proposed = QDir::current().filePath(
        QStringLiteral("EURO_LOG_%1.txt")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"))));
    const QString path =
        askSavePath_ ? askSavePath_(proposed)
                     : QFileDialog::getSaveFileName(
                           this, QStringLiteral("Запиши дневника като"), proposed,
                           QStringLiteral("Текст, разделен с табулации (*.txt *.tsv);;Всички файлове (*)"));
    if (path.isEmpty())
        return;
    // Only FileError is caught; without a message sink the failure goes unreported.
    try {
        app::saveWholeFile(path, logFileContents());
    } catch (const app::FileError& e) {
        if (showMessage_)
            showMessage_(QStringLiteral("Дневникът не е записан.\r%1").arg(e.message()));
    }
}

} // namespace monitor
