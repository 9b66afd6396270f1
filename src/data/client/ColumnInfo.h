#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <array>

namespace fb {

// Firebird's blob id (ISC_QUAD), kept as plain bytes.
using BlobId = std::array<unsigned char, 8>;

// What a column holds, as far as its readers need to know.
enum class ColumnKind {
    Text,        // fixed or variable length text, or a text blob read into the row
    Integer,     // exact number without decimals (SMALLINT ... INT128)
    Decimal,     // exact number with a fixed count of decimals (NUMERIC, DECIMAL, up to 38 digits)
    Float,       // approximate number
    Date,        // calendar date only
    Time,        // time of day only
    Timestamp,   // date and time of day, no time zone
    TimeTz,      // time of day in a time zone (TIME WITH TIME ZONE)
    TimestampTz, // date and time of day in a time zone (TIMESTAMP WITH TIME ZONE)
    DecFloat,    // decimal floating point (DECFLOAT(16), DECFLOAT(34))
    Blob,        // binary or text blob, read by its id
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
    unsigned type = 0; // in the message buffer: SQL_VARYING, SQL_LONG, ... without the nullable bit
    // As the server describes the column, Firebird 4's types included; 0 when the same as
    // `type`. Those the layer has the server send as text (time zones, INT128, DECFLOAT) have
    // SQL_VARYING in `type`.
    unsigned serverType = 0;
    int subType = 0;
    int scale = 0;       // the server's scale (NUMERIC(38,4): -4), for a value sent as text too
    unsigned length = 0; // declared length in bytes
    unsigned charset = 0;
    unsigned offset = 0;     // in the statement's message buffer
    unsigned nullOffset = 0; // in the statement's message buffer
    // A text blob whose content the dataset has read into the row in place of its id.
    bool blobInlined = false;

    ColumnKind kind() const;
    // The value arrives as the server's text of a type that is not text (see serverType).
    bool readAsText() const { return serverType != 0 && serverType != type; }
    bool isText() const;
    bool isBlob() const;
};

} // namespace fb
