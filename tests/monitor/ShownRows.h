#pragma once

// What a view of the log shows, read through its model as any view reads it.

#include <QAbstractItemModel>
#include <QList>
#include <QString>

namespace monitortest {

// The text of `field` (by its header) in a row; empty when there is no such field.
inline QString textAt(const QAbstractItemModel& model, int row, const QString& field) {
    for (int column = 0; column < model.columnCount(); ++column)
        if (model.headerData(column, Qt::Horizontal).toString() == field)
            return model.index(row, column).data().toString();
    return {};
}

// LOG_ID of a row (0 when there is none), and the row of a LOG_ID (-1: not shown).
inline qint64 idAt(const QAbstractItemModel& model, int row) {
    return textAt(model, row, QStringLiteral("LOG_ID")).toLongLong();
}
inline int rowOfId(const QAbstractItemModel& model, qint64 id) {
    for (int row = 0; row < model.rowCount(); ++row)
        if (idAt(model, row) == id)
            return row;
    return -1;
}

// LOG_ID of each row, top to bottom.
inline QList<qint64> idsOf(const QAbstractItemModel& model) {
    QList<qint64> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << idAt(model, row);
    return ids;
}

} // namespace monitortest
