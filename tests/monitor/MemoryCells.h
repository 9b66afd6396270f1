/*
 * Serves an in-memory list of log rows to the grid through GridCells, so grid cases run with no
 * server. Each Row holds three QVariants read as columns 0, 1 and 2. A null QVariant reports as
 * null, with empty text and an empty key. A case fills rows and sets current, then refreshes the
 * grid.
 */
#pragma once

// Log lines built in memory, for the cases that need no server.

#include "data/components/GridCells.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QVariant>

namespace monitortest {

// Columns LOG_ID (integer), LOG_MSG (text) and LOG_TS (time stamp); a null QVariant is a null.
class MemoryCells : public fb::GridCells {
public:
    struct Row {
        QVariant id;
        QVariant message;
        QVariant stamp; // QDateTime
    };

    QList<Row> rows;
    int current = -1;

    int rowCount() const override { return static_cast<int>(rows.size()); }
    // Names are matched after upper-casing, so "log_msg" finds column 1; an unknown name gives -1
    // from indexOf.
    int columnIndex(const QString& fieldName) const override { return kFields.indexOf(fieldName.toUpper()); }
    Order order(int column) const override {
        // Column 0 compares exactly, column 2 as a moment, and every other column as text.
        return column == 0 ? Order::Exact : column == 2 ? Order::Moment : Order::Text;
    }
    bool isNull(int row, int column) const override { return cell(row, column).isNull(); }
    QString text(int row, int column) const override {
        const QVariant& v = cell(row, column);
        if (v.isNull())
            return {};
        // Stamps show to the second in day.month.year order; other columns show their QVariant's
        // own text.
        return column == 2 ? v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) : v.toString();
    }
    fb::CellKey key(int row, int column) const override {
        const QVariant& v = cell(row, column);
        if (v.isNull())
            return {};
        if (column == 0)
            return fb::ExactKey(v.toLongLong());
        // A stamp's key is built from its date and time taken separately.
        if (column == 2)
            return onItsClock(v.toDateTime().date(), v.toDateTime().time());
        return v.toString();
    }
    int currentRow() const override { return current; }

private:
    inline static const QStringList kFields = {QStringLiteral("LOG_ID"), QStringLiteral("LOG_MSG"),
                                               QStringLiteral("LOG_TS")};

    // The row must lie within rows. Any column other than 0 or 1 reads the stamp.
    const QVariant& cell(int row, int column) const {
        const Row& r = rows[row];
        return column == 0 ? r.id : column == 1 ? r.message : r.stamp;
    }
};

} // namespace monitortest
