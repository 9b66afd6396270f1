/*
 * Turns cells and item-model rows into tab-separated lines: line() flattens each cell's line
 * breaks and tabs to spaces, and lines() and addRows() build every row through it.
 */
#include "TsvText.h"

#include <numeric>

namespace app {

QString TsvText::line(QStringList cells) {
    for (QString& cell : cells) {
        // A CRLF pair goes first as one unit, so "a\r\nb" becomes "a b" rather than "a  b".
        cell.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        for (const QChar c : {QLatin1Char('\r'), QLatin1Char('\n'), QLatin1Char('\t')})
            cell.replace(c, QLatin1Char(' '));
    }
    return cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
}

QString TsvText::lines(const QAbstractItemModel& model, const QList<int>& rows, const QList<int>& columns) {
    QString text;
    QStringList cells;
    for (int row : rows) {
        cells.clear();
        for (int column : columns)
            cells << model.index(row, column).data().toString();
        text += line(cells);
    }
    return text;
}

void TsvText::addRows(const QAbstractItemModel& model, const QList<int>& columns) {
    // Rows 0 to rowCount()-1 in order; an empty model adds nothing.
    QList<int> rows(model.rowCount());
    std::iota(rows.begin(), rows.end(), 0);
    text_ += lines(model, rows, columns);
}

} // namespace app
