#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace monitor {

// The rows the log grid shows, as the grid's model reads them: a dataset's rows
// (DataSetRows), or rows built in memory.
class LogRows {
public:
    enum class Kind {
        Integer,  // compares by number(), shown right-aligned
        Temporal, // compares by number(): milliseconds since the start of the Julian calendar
        Text,     // compares by text(), case-insensitively
    };

    virtual ~LogRows() = default;

    virtual int rowCount() const = 0;
    // The column of a field, -1 when there is none.
    virtual int columnIndex(const QString& fieldName) const = 0;
    virtual Kind kind(int column) const = 0;
    virtual bool isNull(int row, int column) const = 0;
    // Integer columns: the value; temporal ones: a number that orders as the moments do. None
    // for a null, and for a value that could not be read as one (it then sorts as its text).
    virtual std::optional<qint64> number(int row, int column) const = 0;
    // The value as the grid shows it (empty for null).
    virtual QString text(int row, int column) const = 0;
    // The row of the current record, -1 when there is none.
    virtual int currentRow() const = 0;
    // Equal for equal values of a cell, as cheaply as the rows allow: a line read again whose
    // fingerprints are the same has not changed.
    virtual size_t fingerprint(int row, int column) const { return qHash(text(row, column)); }
};

} // namespace monitor
