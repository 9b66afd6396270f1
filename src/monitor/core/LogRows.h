#pragma once

#include <QString>

namespace monitor {

// The rows the log grid shows, as the grid's model reads them: a dataset's rows
// (DataSetRows), or rows built in memory.
class LogRows {
public:
    enum class Kind {
        Integer,  // compares by number(), shown right-aligned
        Temporal, // compares by number()
        Text,     // compares by text(), case-insensitively
    };

    virtual ~LogRows() = default;

    virtual int rowCount() const = 0;
    // The column of a field, -1 when there is none.
    virtual int columnIndex(const QString& fieldName) const = 0;
    virtual Kind kind(int column) const = 0;
    virtual bool isNull(int row, int column) const = 0;
    // Integer columns: the value; temporal ones: a number that orders as the moments do.
    virtual qint64 number(int row, int column) const = 0;
    // The value as the grid shows it (empty for null).
    virtual QString text(int row, int column) const = 0;
    // The row of the current record, -1 when there is none.
    virtual int currentRow() const = 0;
};

} // namespace monitor
