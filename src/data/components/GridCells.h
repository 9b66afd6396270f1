#pragma once

#include "data/client/Int128.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QTimeZone>

#include <variant>

namespace fb {

// An exact number of up to 38 digits, unscaled (a column's values share one scale), or a
// DECFLOAT packed so that it orders as the server orders it.
using ExactKey = int128;

// Where a cell sorts. The alternatives order as a column's values do: a null first, then
// the values read as the column's kind, then those that could not be read as it (by their
// text). A moment is a QDateTime: a zoned one in its zone, so that it orders by its instant;
// one without a zone on a clock without daylight saving time (UTC), so that it orders by the
// clock it was written on; a time of day alone on timeOfDayDate(). Text orders
// case-insensitively.
using CellKey = std::variant<std::monostate, ExactKey, double, QDateTime, QString>;

// The cells a grid shows and sorts by: its text and its key. The dataset's cells
// (DataSetCells) and rows built in memory both have this shape.
class GridCells {
public:
    // How a column's values order, and so which alternative of CellKey its cells hold.
    enum class Order {
        Exact,  // exact numbers (integers, NUMERIC, DECIMAL, DECFLOAT): ExactKey
        Real,   // approximate numbers (FLOAT, DOUBLE PRECISION): double
        Moment, // dates, times and time stamps: QDateTime
        Text,   // anything else: its text
    };

    virtual ~GridCells() = default;

    // The day a moment that is a time of day alone is put on, for its key.
    static QDate timeOfDayDate() { return QDate(1, 1, 1); }
    // The key of a moment without a zone.
    static QDateTime onItsClock(const QDate& date, const QTime& time) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        return QDateTime(date, time, QTimeZone::UTC);
#else
        return QDateTime(date, time, Qt::UTC);
#endif
    }

    virtual int rowCount() const = 0;
    // -1 when there is no such field.
    virtual int columnIndex(const QString& fieldName) const = 0;
    virtual Order order(int column) const = 0;
    virtual bool isNull(int row, int column) const = 0;
    // The value as shown and saved (empty for null).
    virtual QString text(int row, int column) const = 0;
    virtual CellKey key(int row, int column) const = 0;
    // The row of the current record, -1 when there is none.
    virtual int currentRow() const;
    // Equal for equal values of a cell, as cheaply as the cells allow: a line read again
    // whose fingerprints are the same has not changed.
    virtual size_t fingerprint(int row, int column) const;
};

inline int GridCells::currentRow() const {
    return -1;
}

inline size_t GridCells::fingerprint(int row, int column) const {
    return qHash(text(row, column));
}

} // namespace fb
