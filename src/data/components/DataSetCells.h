#pragma once

#include "data/client/TextCodec.h"
#include "data/components/TDataSource.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

namespace fb {

// 128 bits: an exact number of up to 38 digits, unscaled, orders exactly.
__extension__ typedef __int128 ExactKey;

// The cells of the dataset a source binds, read in place as a grid shows and sorts them: the
// rest of the program needs none of the client library's value types. Text that the dataset
// carries as the column's own bytes (as the source's RawText tells, see readWholeTable) is
// decoded in the column's character set. Nothing here throws on a value it cannot read: it is
// shown as the server's text and sorts as that text.
class DataSetCells {
public:
    // How a column's values order.
    enum class Order {
        Exact,  // exact and decimal numbers (SMALLINT ... INT128, NUMERIC, DECIMAL, DECFLOAT):
                // by exactKey()
        Real,   // approximate numbers (FLOAT, DOUBLE PRECISION): by realKey()
        Moment, // dates, times and time stamps: by exactKey()
        Text,   // anything else: by its text
    };

    explicit DataSetCells(const TDataSource& source);
    ~DataSetCells();
    DataSetCells(const DataSetCells&) = delete;
    DataSetCells& operator=(const DataSetCells&) = delete;

    // Takes in the dataset's current columns; call after every open.
    void refreshColumns();

    int rowCount() const;
    // -1 when there is no such field.
    int columnIndex(const QString& fieldName) const;
    Order order(int column) const;
    bool isNull(int row, int column) const;
    // The value as shown and saved (empty for null; see cellText).
    QString text(int row, int column) const;
    // Integers and NUMERIC or DECIMAL: the value in 64 bits (rounded to an integer, at the
    // range's nearest end past it); moments: milliseconds since the start of the Julian calendar (a time of
    // day alone: since midnight) on the clock of the value's own zone, as shown. None for a
    // null and for what could not be read.
    std::optional<qint64> number(int row, int column) const;
    // Exact numbers: every digit, unscaled (a column's values share one scale); DECFLOAT: every
    // digit too, NaN after the infinities; moments: as number(), but a zoned value at its
    // instant in UTC. Each as the server orders them.
    std::optional<ExactKey> exactKey(int row, int column) const;
    // Real numbers: the value as a long double.
    std::optional<long double> realKey(int row, int column) const;
    // A hash of the cell's bytes as the server sent them: nothing is decoded.
    size_t fingerprint(int row, int column) const;
    // The row of the current record, -1 when there is none.
    int currentRow() const;

private:
    const TDataSource& source_;
    const TIBDataSet& dataSet_;
    // Per column: the codec of raw text, none when the dataset decodes the column itself.
    std::vector<std::optional<TextCodec>> rawCodecs_;
};

} // namespace fb
