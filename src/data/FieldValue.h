#pragma once

#include "TextCodec.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <array>
#include <cstdint>
#include <vector>

namespace fb {

// Firebird's blob id (ISC_QUAD), kept as plain bytes.
using BlobId = std::array<unsigned char, 8>;

// What a column holds, as far as its readers need to know.
enum class ColumnKind {
    Text,      // fixed or variable length text, or a text blob read into the row
    Integer,   // exact number without decimals
    Decimal,   // exact number with a fixed count of decimals (NUMERIC, DECIMAL)
    Float,     // approximate number
    Date,      // calendar date only
    Time,      // time of day only
    Timestamp, // date and time of day, no time zone
    Blob,      // binary or text blob, read by its id
    Boolean,
    Other, // anything else (delivered as text by the server, shown as text)
};

// A date and a time of day as the database stores them: a wall-clock value, never shifted by a
// time zone or a change of daylight saving time.
struct Timestamp {
    QDate date;
    QTime time;

    bool isNull() const { return date.isNull() && time.isNull(); }
    // `format` as for QDateTime::toString; read exactly as stored.
    QString toString(const QString& format) const;
    bool operator==(const Timestamp&) const = default;
};

// What the data layer knows of one column of a result or one input parameter.
struct ColumnInfo {
    QString name;      // field name (the alias when the select gives one)
    QString relation;  // table the column comes from, if any
    unsigned type = 0; // SQL_VARYING, SQL_LONG, ... without the nullable bit
    int subType = 0;
    int scale = 0;
    unsigned length = 0; // declared length in bytes
    unsigned charset = 0;
    unsigned offset = 0;     // in the statement's message buffer
    unsigned nullOffset = 0; // in the statement's message buffer
    // A text blob whose content the dataset has read into the row in place of its id.
    bool blobInlined = false;

    ColumnKind kind() const;
    bool isText() const;
    bool isBlob() const;
};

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

    QString asString() const;
    // Raises DbError when the value does not convert (for instance the text "abc").
    qint64 asInt64() const;
    int asInteger() const;
    double asDouble() const;
    // Date, time and time stamp columns; a null value reads as a null date / time. A column of
    // another kind raises DbError.
    QDate asDate() const;          // the date of a date or time stamp
    QTime asTime() const;          // the time of day of a time or time stamp
    Timestamp asTimestamp() const; // a date column reads with the time 00:00
    // The same as a local QDateTime; prefer asTimestamp(), which no time zone can shift.
    QDateTime asDateTime() const;
    BlobId blobId() const;

private:
    qint64 scaledInteger() const;

    const ColumnInfo* column_ = nullptr;
    const char* data_ = nullptr;
    int size_ = -1;
    const TextCodec* codec_ = nullptr;
};

// Formats used wherever a date or a time stamp is shown as text.
QString dateDisplayFormat();
QString dateTimeDisplayFormat();

} // namespace fb
