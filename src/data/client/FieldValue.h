#pragma once

#include "data/client/ColumnInfo.h"
#include "data/client/DecFloat.h"
#include "data/client/Int128.h"
#include "data/client/TextCodec.h"
#include "data/client/ZonedTime.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <array>
#include <cstdint>
#include <vector>

namespace fb {

// Index of the column of that name (case-insensitive), -1 when there is none.
int columnIndexByName(const std::vector<ColumnInfo>& columns, const QString& name);

// One value of one column, read in place from a message buffer or a dataset row.
// Text is held without its length prefix. A default-constructed value is null; a null value
// reads as 0 or empty text.
class FieldValue {
public:
    FieldValue() = default;
    FieldValue(const ColumnInfo* column, const char* data, int size, const TextCodec* codec)
        : column_(column), data_(data), size_(size), codec_(codec) {}

    bool isNull() const { return column_ == nullptr || size_ < 0; }
    const ColumnInfo* column() const { return column_; }
    const char* data() const { return data_; }
    int size() const { return size_; }

    // Numbers exactly (all 38 digits of a NUMERIC(38,s), a DECFLOAT as the server writes it);
    // dates and times in the display formats below, a time zone's name or offset after them.
    QString asString() const;
    // Integer and decimal columns, rounded half away from zero as asInt128(), and text that is
    // an integer. Raises DbError for a value past the range (an INT128 past 64 bits), text that
    // is not an integer ("abc") and a column of another kind.
    qint64 asInt64() const;
    int asInteger() const;
    // FLOAT and DOUBLE PRECISION columns; another kind raises DbError.
    double asDouble() const;
    // Date, time and time stamp columns; a null value reads as a null date / time. A column of
    // another kind raises DbError.
    QDate asDate() const;          // the date of a date or time stamp
    QTime asTime() const;          // the time of day of a time or time stamp
    Timestamp asTimestamp() const; // a date column reads with the time 00:00
    BlobId blobId() const;

    // Integer and decimal columns, INT128 and NUMERIC(38,s) included: exactly, and rounded
    // half away from zero to an integer. A column of another kind raises DbError.
    Decimal asDecimal() const;
    Int128 asInt128() const;
    // The value of a DECFLOAT column; another kind raises DbError.
    DecFloat asDecFloat() const;
    // The values of the time zone columns, as the clock in their zone showed them; date, time
    // and time stamp read the same clock (asTimestamp() drops the zone). Another kind raises.
    TimestampTz asTimestampTz() const;
    TimeTz asTimeTz() const;

private:
    qint64 scaledInteger() const;
    // The text in which the server sent a value of a type that is not text.
    QString serverText() const;
    [[noreturn]] void refuse(const QString& what) const;
    // A value of type T (fromString() of the server's text) from a column of `kind`; null
    // reads as T's default, any other column or text is refused as `what`.
    template <typename T> T parsedServerText(ColumnKind kind, const QString& what) const;

    const ColumnInfo* column_ = nullptr;
    const char* data_ = nullptr;
    int size_ = -1;
    const TextCodec* codec_ = nullptr;
};

// Formats used wherever a date or a time stamp is shown as text.
QString dateDisplayFormat();
QString dateTimeDisplayFormat();

} // namespace fb
