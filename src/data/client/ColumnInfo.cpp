/*
 * Maps a column's described type to the kinds its readers need. The server's own type takes
 * precedence over the buffer type, so a value sent as text is still classed by what it is.
 */
#include "ColumnInfo.h"

#include "data/client/Fb4Types.h"

#include <ibase.h>

#include <QDateTime>
#include <QTimeZone>

namespace fb {

ColumnKind ColumnInfo::kind() const {
    // An inlined text blob reads as text whatever its declared type.
    if (blobInlined)
        return ColumnKind::Text;
    switch (serverType != 0 ? serverType : type) {
    case SQL_TEXT:
    case SQL_VARYING:
        return ColumnKind::Text;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
    case detail::fb4::kInt128:
        // Scale decides between the two: NUMERIC(18,2), with scale -2, is Decimal, while scale 0
        // gives Integer.
        return scale == 0 ? ColumnKind::Integer : ColumnKind::Decimal;
    case detail::fb4::kDecFloat16:
    case detail::fb4::kDecFloat34:
        return ColumnKind::DecFloat;
    case detail::fb4::kTimeTz:
    case detail::fb4::kTimeTzEx:
        return ColumnKind::TimeTz;
    case detail::fb4::kTimestampTz:
    case detail::fb4::kTimestampTzEx:
        return ColumnKind::TimestampTz;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return ColumnKind::Float;
    case SQL_TYPE_DATE:
        return ColumnKind::Date;
    case SQL_TYPE_TIME:
        return ColumnKind::Time;
    case SQL_TIMESTAMP:
        return ColumnKind::Timestamp;
    case SQL_BLOB:
        return ColumnKind::Blob;
    case SQL_BOOLEAN:
        return ColumnKind::Boolean;
    default:
        return ColumnKind::Other;
    }
}

QString Timestamp::toString(const QString& format) const {
    // Formatted in UTC, which has no gaps: a stamp in the hour a clock change skips stays as it is.
    return QDateTime(date, time, QTimeZone::utc()).toString(format);
}

bool ColumnInfo::isText() const {
    // A non-text type sent as text has SQL_VARYING in type but does not count as text; an inlined
    // blob does.
    return ((type == SQL_TEXT || type == SQL_VARYING) && !readAsText()) || blobInlined;
}

bool ColumnInfo::isBlob() const {
    // An inlined blob is no longer a blob to its readers, because its content is already in the
    // row.
    return type == SQL_BLOB && !blobInlined;
}

} // namespace fb
