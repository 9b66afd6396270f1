#include "DataSetCells.h"

#include "data/components/CellText.h"

#include <QDateTime>
#include <QHash>

#include <exception>

namespace fb {

namespace {

constexpr qint64 kMsPerDay = 86'400'000;

DataSetCells::Order orderOf(ColumnKind kind) {
    switch (kind) {
    case ColumnKind::Integer:
    case ColumnKind::Decimal:
    case ColumnKind::DecFloat:
        return DataSetCells::Order::Exact;
    case ColumnKind::Float:
        return DataSetCells::Order::Real;
    case ColumnKind::Date:
    case ColumnKind::Time:
    case ColumnKind::Timestamp:
    case ColumnKind::TimeTz:
    case ColumnKind::TimestampTz:
        return DataSetCells::Order::Moment;
    default:
        return DataSetCells::Order::Text;
    }
}

qint64 msSinceJulianStart(const QDate& date, const QTime& time) {
    return (date.isValid() ? date.toJulianDay() * kMsPerDay : 0) +
           (time.isValid() ? time.msecsSinceStartOfDay() : 0);
}

// On the clock of the value's own zone, as the grid shows it.
qint64 wallClock(const FieldValue& v) {
    const ColumnKind kind = v.column()->kind();
    const bool timeOnly = kind == ColumnKind::Time || kind == ColumnKind::TimeTz;
    return msSinceJulianStart(timeOnly ? QDate() : v.asDate(),
                              kind == ColumnKind::Date ? QTime() : v.asTime());
}

// A zoned value at its instant in UTC; nothing for a zone this workstation does not know.
std::optional<qint64> instant(const FieldValue& v) {
    if (v.column()->kind() == ColumnKind::TimestampTz) {
        const QDateTime at = v.asTimestampTz().toDateTime();
        if (!at.isValid())
            return std::nullopt;
        const QDateTime utc = at.toUTC();
        return msSinceJulianStart(utc.date(), utc.time());
    }
    // A time of day in a zone: the server places it on 1 January 2020 to find the zone's
    // offset, and orders by the time of day in UTC.
    const TimeTz time = v.asTimeTz();
    const QDateTime at = TimestampTz{QDate(2020, 1, 1), time.time, time.zone}.toDateTime();
    if (!at.isValid())
        return std::nullopt;
    return at.toUTC().time().msecsSinceStartOfDay();
}

constexpr ExactKey powerOfTen(int exponent) {
    ExactKey p = 1;
    for (int i = 0; i < exponent; ++i)
        p *= 10;
    return p;
}

// A DECFLOAT as one integer that orders as the server orders the values: a finite value as
// its adjusted exponent (-6176 ... 6144), then its coefficient widened to 34 digits, which
// together stay below 1.24E+38; the infinities beyond every finite value, NaN after them.
ExactKey decFloatKey(const DecFloat& value) {
    constexpr int kDigits = 34;
    constexpr int kExponentBias = 6177; // the smallest adjusted exponent, -6176, becomes 1
    constexpr ExactKey scale = powerOfTen(kDigits);
    if (value.isNaN())
        return 12'500 * scale;
    ExactKey key = 12'400 * scale; // infinity
    if (value.isFinite()) {
        ExactKey coefficient = value.coefficient.wide();
        if (coefficient == 0)
            return 0; // -0 too
        int digits = 0;
        for (ExactKey rest = coefficient; rest != 0; rest /= 10)
            ++digits;
        coefficient *= powerOfTen(kDigits - digits);
        key = (value.exponent + digits - 1 + kExponentBias) * scale + coefficient;
    }
    return value.negative ? -key : key;
}

// What `read` makes of a cell's value; none for a null, and for a value the data layer could
// not read (the server's text then sorts as text).
template <typename Read>
auto readCell(const TIBDataSet& dataSet, int row, int column, Read read) -> decltype(read(FieldValue())) {
    const FieldValue v = dataSet.value(row, column);
    if (v.isNull())
        return std::nullopt;
    try {
        return read(v);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

DataSetCells::DataSetCells(const TDataSource& source) : source_(source), dataSet_(*source.DataSet) {}

DataSetCells::~DataSetCells() = default;

void DataSetCells::refreshColumns() {
    rawCodecs_.clear();
    const int columns = dataSet_.Active() ? dataSet_.FieldCount() : 0;
    for (int column = 0; column < columns; ++column)
        rawCodecs_.push_back(source_.RawText.codecOf(dataSet_, column));
}

int DataSetCells::rowCount() const {
    return dataSet_.Active() ? dataSet_.RecordCount() : 0;
}

int DataSetCells::columnIndex(const QString& fieldName) const {
    return dataSet_.Active() ? dataSet_.FieldIndex(fieldName) : -1;
}

DataSetCells::Order DataSetCells::order(int column) const {
    return orderOf(dataSet_.columnInfo(column).kind());
}

bool DataSetCells::isNull(int row, int column) const {
    return dataSet_.value(row, column).isNull();
}

QString DataSetCells::text(int row, int column) const {
    const auto index = static_cast<size_t>(column);
    return cellText(dataSet_.value(row, column),
                    index < rawCodecs_.size() && rawCodecs_[index] ? &*rawCodecs_[index] : nullptr);
}

std::optional<qint64> DataSetCells::number(int row, int column) const {
    return readCell(dataSet_, row, column, [](const FieldValue& v) -> std::optional<qint64> {
        switch (v.column()->kind()) {
        case ColumnKind::Integer:
        case ColumnKind::Decimal:
            // INT128 and NUMERIC(38) come as text; past 64 bits at the range's nearest end.
            return v.column()->readAsText() ? v.asInt128().toInt64Saturated() : v.asInt64();
        default:
            if (orderOf(v.column()->kind()) == Order::Moment)
                return wallClock(v);
            return std::nullopt;
        }
    });
}

std::optional<ExactKey> DataSetCells::exactKey(int row, int column) const {
    return readCell(dataSet_, row, column, [](const FieldValue& v) -> std::optional<ExactKey> {
        switch (v.column()->kind()) {
        case ColumnKind::Integer:
        case ColumnKind::Decimal:
            return v.asDecimal().unscaled.wide();
        case ColumnKind::DecFloat:
            return decFloatKey(v.asDecFloat());
        case ColumnKind::TimeTz:
        case ColumnKind::TimestampTz:
            return instant(v);
        default:
            if (orderOf(v.column()->kind()) == Order::Moment)
                return wallClock(v);
            return std::nullopt;
        }
    });
}

std::optional<long double> DataSetCells::realKey(int row, int column) const {
    return readCell(dataSet_, row, column, [](const FieldValue& v) -> std::optional<long double> {
        if (v.column()->kind() == ColumnKind::Float)
            return static_cast<long double>(v.asDouble());
        return std::nullopt;
    });
}

size_t DataSetCells::fingerprint(int row, int column) const {
    const FieldValue v = dataSet_.value(row, column);
    return v.isNull() ? size_t(0x9e3779b9) : qHash(QByteArrayView(v.data(), v.size()));
}

int DataSetCells::currentRow() const {
    return dataSet_.Active() ? dataSet_.RecNo() : -1;
}

} // namespace fb
