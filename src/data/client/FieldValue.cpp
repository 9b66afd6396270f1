/*
 * Reads one column's value in place from a raw buffer, choosing the decoding by the column's SQL
 * type and kind. Binary values are copied out with memcpy. Values the server sent as text
 * (readAsText) are decoded with the codec and parsed by the target type's fromString(). The typed
 * readers build on each other: asInt64() on asInt128() on asDecimal(), and asTimestamp() on
 * asDate() and asTime(). A null value gives 0, empty text, a null date or the type's default. A
 * column of the wrong kind raises DbError, through refuse() when there is server text to quote.
 */
#include "FieldValue.h"

#include "data/client/DbError.h"
#include "data/client/ErrorTexts.h"

#include <ibase.h>

#include <cstring>
#include <limits>

namespace fb {

namespace {

// Copies the bytes rather than casting the pointer, so the buffer need not be aligned for T.
template <class T> T load(const char* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Firebird counts days from 17 November 1858 (the modified Julian day's origin).
constexpr qint64 kJulianDayOfFirebirdEpoch = 2400001;

// Day 0 is Julian day 2400001, so an ISC_DATE of 0 reads as 17.11.1858 and negative counts give
// earlier dates.
QDate decodeDate(ISC_DATE days) {
    return QDate::fromJulianDay(kJulianDayOfFirebirdEpoch + days);
}

// ISC_TIME counts tenths of milliseconds. Dividing by 10 drops the last digit: 123456789 becomes
// 12345678 ms, which is 03:25:45.678.
QTime decodeTime(ISC_TIME tenThousandths) {
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(tenThousandths / 10));
}

} // namespace

// Only the name asked for is upper-cased, so it matches a stored name that is upper case. Among
// duplicate names the first wins, and an empty list gives -1.
int columnIndexByName(const std::vector<ColumnInfo>& columns, const QString& name) {
    const QString key = name.toUpper();
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == key)
            return static_cast<int>(i);
    return -1;
}

QString dateDisplayFormat() {
    return QStringLiteral("dd.MM.yyyy");
}

QString dateTimeDisplayFormat() {
    return QStringLiteral("dd.MM.yyyy hh:mm:ss");
}

QString FieldValue::asString() const {
    if (isNull())
        return {};
    // The zoned kinds are reformatted into the display formats; any other kind sent as text, and
    // zoned text that does not parse, is returned as the server wrote it.
    if (column_->readAsText()) {
        // Shown as read when the server's text is not what it should be.
        switch (column_->kind()) {
        case ColumnKind::TimestampTz:
            if (const auto v = TimestampTz::fromString(serverText()))
                return v->toString(dateTimeDisplayFormat());
            break;
        case ColumnKind::TimeTz:
            if (const auto v = TimeTz::fromString(serverText()))
                return v->toString(QStringLiteral("hh:mm:ss"));
            break;
        default:
            break;
        }
        return serverText();
    }
    // Here data_ already points past the length prefix, so all size_ bytes are the text.
    if (column_->blobInlined || column_->type == SQL_VARYING)
        return codec_->decode(data_, size_);
    switch (column_->type) {
    case SQL_TEXT: {
        int length = size_;
        // CHAR is padded with spaces to its declared length; only trailing space bytes are
        // dropped, so "AB  " reads "AB".
        while (length > 0 && data_[length - 1] == ' ')
            --length;
        return codec_->decode(data_, length);
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // The stored integer carries the column's scale: 12345 at scale -2 gives "123.45".
        return Decimal{Int128(scaledInteger()), column_->scale}.toString();
    case SQL_FLOAT:
        // 7 and 15 significant digits, so 0.1f reads "0.1" rather than its longer binary
        // expansion.
        return QString::number(load<float>(data_), 'g', 7);
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return QString::number(load<double>(data_), 'g', 15);
    case SQL_TYPE_DATE:
        return asDate().toString(dateDisplayFormat());
    case SQL_TYPE_TIME:
        return asTime().toString(QStringLiteral("hh:mm:ss"));
    case SQL_TIMESTAMP:
        return asTimestamp().toString(dateTimeDisplayFormat());
    case SQL_BOOLEAN:
        // Any nonzero byte reads True.
        return load<unsigned char>(data_) ? QStringLiteral("True") : QStringLiteral("False");
    case SQL_BLOB:
        return column_->subType == 1 ? QStringLiteral("(MEMO)") : QStringLiteral("(BLOB)");
    default:
        // Any type not handled above shows its raw bytes as lower-case hex: bytes 01 AB give
        // "01ab".
        return QString::fromLatin1(QByteArray(data_, size_).toHex());
    }
}

// Width follows the type; every type other than SHORT and LONG is read as 8 bytes.
qint64 FieldValue::scaledInteger() const {
    switch (column_->type) {
    case SQL_SHORT:
        return load<qint16>(data_);
    case SQL_LONG:
        return load<qint32>(data_);
    default:
        return load<qint64>(data_);
    }
}

qint64 FieldValue::asInt64() const {
    if (isNull())
        return 0;
    switch (column_->kind()) {
    case ColumnKind::Integer:
    // Decimals go through asInt128(), so they round half away from zero: 2.5 gives 3 and -2.5
    // gives -3. A result beyond 64 bits raises instead of saturating.
    case ColumnKind::Decimal: {
        const Int128 value = asInt128();
        if (value.fitsInt64())
            return value.toInt64Saturated();
        throw DbError(QStringLiteral("%1 е извън обхвата на цяло число").arg(asString()));
    }
    case ColumnKind::Text: {
        // A number kept in a text column (a firm's number in a VARCHAR).
        bool ok = false;
        const QString text = asString().trimmed();
        // Surrounding blanks are trimmed first, so " 42 " gives 42, while "4.2" and "" raise.
        const qint64 value = text.toLongLong(&ok);
        if (ok)
            return value;
        throw DbError(QStringLiteral("'%1' не е цяло число").arg(text));
    }
    default:
        throw DbError(texts::kFieldNotNumber.arg(column_->name));
    }
}

int FieldValue::asInteger() const {
    const qint64 value = asInt64();
    // Narrows with a range check: 3000000000 raises rather than wrapping.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw DbError(QStringLiteral("%1 е извън обхвата на цяло число").arg(value));
    return static_cast<int>(value);
}

double FieldValue::asDouble() const {
    if (isNull())
        return 0.0;
    // Only the binary floating types are read; an integer or decimal column raises here rather
    // than being converted.
    switch (column_->type) {
    case SQL_FLOAT:
        return load<float>(data_);
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return load<double>(data_);
    default:
        throw DbError(texts::kFieldNotNumber.arg(column_->name));
    }
}

QDate FieldValue::asDate() const {
    if (isNull())
        return {};
    // Checked before the type switch because a zoned column's buffer holds server text, not a
    // binary date.
    if (column_->kind() == ColumnKind::TimestampTz)
        return asTimestampTz().date;
    switch (column_->type) {
    case SQL_TYPE_DATE:
        return decodeDate(load<ISC_DATE>(data_));
    case SQL_TIMESTAMP:
        return decodeDate(load<ISC_TIMESTAMP>(data_).timestamp_date);
    default:
        throw DbError(texts::kFieldNotDate.arg(column_->name));
    }
}

QTime FieldValue::asTime() const {
    if (isNull())
        return {};
    // The zoned kinds come first for the same reason, since their buffers hold text.
    if (column_->kind() == ColumnKind::TimestampTz)
        return asTimestampTz().time;
    if (column_->kind() == ColumnKind::TimeTz)
        return asTimeTz().time;
    switch (column_->type) {
    case SQL_TYPE_TIME:
        return decodeTime(load<ISC_TIME>(data_));
    case SQL_TIMESTAMP:
        return decodeTime(load<ISC_TIMESTAMP>(data_).timestamp_time);
    default:
        throw DbError(texts::kFieldNotTime.arg(column_->name));
    }
}

Timestamp FieldValue::asTimestamp() const {
    if (isNull())
        return {};
    // A date column reads at midnight, 00:00.
    if (column_->type == SQL_TYPE_DATE)
        return {asDate(), QTime(0, 0)};
    if (column_->kind() == ColumnKind::TimestampTz) {
        const TimestampTz v = asTimestampTz();
        return {v.date, v.time};
    }
    if (column_->type != SQL_TIMESTAMP)
        throw DbError(texts::kFieldNotDate.arg(column_->name));
    return {asDate(), asTime()};
}

BlobId FieldValue::blobId() const {
    BlobId id{};
    // Copies only when the size matches the id exactly. A null value, a non-blob column or any
    // other size leaves the zero-filled id.
    if (!isNull() && column_->isBlob() && size_ == static_cast<int>(id.size()))
        std::memcpy(id.data(), data_, id.size());
    return id;
}

QString FieldValue::serverText() const {
    return codec_->decode(data_, size_);
}

void FieldValue::refuse(const QString& what) const {
    // Quotes the server's text when there is some, so the operator sees the value that was
    // refused.
    if (column_->readAsText())
        throw DbError(texts::kFieldNotKindWithText.arg(column_->name, what, serverText()));
    throw DbError(texts::kFieldNotKind.arg(column_->name, what));
}

Decimal FieldValue::asDecimal() const {
    // A null value keeps the column's scale, so it formats as zero with that column's places. The
    // column_ check covers a default-constructed value.
    if (isNull())
        return {Int128(), column_ ? column_->scale : 0};
    const ColumnKind kind = column_->kind();
    if (kind != ColumnKind::Integer && kind != ColumnKind::Decimal)
        refuse(texts::kKindExactNumber);
    // The binary integer is used as stored, with the column's scale.
    if (!column_->readAsText())
        return {Int128(scaledInteger()), column_->scale};
    // The text must carry exactly as many decimals as the scale; any other shape is refused.
    if (const auto v = Decimal::fromString(serverText(), column_->scale))
        return *v;
    refuse(texts::kKindExactNumber);
}

Int128 FieldValue::asInt128() const {
    // Rounds to an integer, so 12345 at scale -2 (123.45) gives 123.
    return isNull() ? Int128() : asDecimal().rounded();
}

template <typename T> T FieldValue::parsedServerText(ColumnKind kind, const QString& what) const {
    if (isNull())
        return {};
    // A column of another kind and text that does not parse both end in refuse().
    if (column_->kind() == kind)
        if (const auto v = T::fromString(serverText()))
            return *v;
    refuse(what);
}

DecFloat FieldValue::asDecFloat() const {
    return parsedServerText<DecFloat>(ColumnKind::DecFloat, texts::kKindDecFloat);
}

TimestampTz FieldValue::asTimestampTz() const {
    return parsedServerText<TimestampTz>(ColumnKind::TimestampTz, texts::kKindTimestampTz);
}

TimeTz FieldValue::asTimeTz() const {
    return parsedServerText<TimeTz>(ColumnKind::TimeTz, texts::kKindTimeTz);
}

} // namespace fb
