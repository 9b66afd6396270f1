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
        Integer,  // exact numbers: compare by exactKey(), shown right-aligned
        Real,     // approximate numbers: compare by realKey(), shown right-aligned
        Temporal, // compares by exactKey(); number() is milliseconds since the start of the
                  // Julian calendar on the value's own clock
        Text,     // compares by text(), case-insensitively
    };
    // Wide enough for every digit of a 38-digit number.
    __extension__ typedef __int128 ExactKey;

    virtual ~LogRows() = default;

    virtual int rowCount() const = 0;
    // The column of a field, -1 when there is none.
    virtual int columnIndex(const QString& fieldName) const = 0;
    virtual Kind kind(int column) const = 0;
    virtual bool isNull(int row, int column) const = 0;
    // Integer columns: the value in 64 bits (at the range's nearest end past it); temporal
    // ones: the moment as shown. None for a null, and for a value that could not be read as
    // one (it then sorts as its text).
    virtual std::optional<qint64> number(int row, int column) const = 0;
    // Where an Integer or Temporal value sorts, exactly: an integer column's values unscaled
    // (they share one scale), a zoned moment at its instant. None as for number().
    virtual std::optional<ExactKey> exactKey(int row, int column) const {
        const std::optional<qint64> n = number(row, column);
        return n ? std::optional<ExactKey>(*n) : std::nullopt;
    }
    // A Real value (NaN for NaN); none for a null and what could not be read.
    virtual std::optional<long double> realKey(int /*row*/, int /*column*/) const { return std::nullopt; }
    // The value as the grid shows it (empty for null).
    virtual QString text(int row, int column) const = 0;
    // The row of the current record, -1 when there is none.
    virtual int currentRow() const = 0;
    // Equal for equal values of a cell, as cheaply as the rows allow: a line read again whose
    // fingerprints are the same has not changed.
    virtual size_t fingerprint(int row, int column) const { return qHash(text(row, column)); }
};

} // namespace monitor
