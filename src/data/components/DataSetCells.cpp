#include "DataSetCells.h"

#include "data/components/CellText.h"

#include <QDateTime>
#include <QHash>
#include <QTimeZone>

#include <exception>

namespace fb {

namespace {

GridCells::Order orderOf(ColumnKind kind) {
    switch (kind) {
    case ColumnKind::Integer:
    case ColumnKind::Decimal:
    case ColumnKind::DecFloat:
        return GridCells::Order::Exact;
    case ColumnKind::Float:
        return GridCells::Order::Real;
    case ColumnKind::Date:
    case ColumnKind::Time:
    case ColumnKind::Timestamp:
    case ColumnKind::TimeTz:
    case ColumnKind::TimestampTz:
        return GridCells::Order::Moment;
    default:
        return GridCells::Order::Text;
    }
}

QDateTime momentKey(const FieldValue& v) {
    switch (v.column()->kind()) {
    case ColumnKind::Date:
        return GridCells::onItsClock(v.asDate(), QTime(0, 0));
    case ColumnKind::Time:
        return GridCells::onItsClock(GridCells::timeOfDayDate(), v.asTime());
    case ColumnKind::TimestampTz:
        // In its own zone: it orders by its instant and shows the zone's clock. Invalid
        // (then sorted as its text) for a zone this workstation does not know.
        return v.asTimestampTz().toDateTime();
    case ColumnKind::TimeTz: {
        // The server places a zoned time of day on 1 January 2020 to find the zone's offset,
        // and orders by the time of day in UTC.
        const TimeTz time = v.asTimeTz();
        const QDateTime at = TimestampTz{QDate(2020, 1, 1), time.time, time.zone}.toDateTime();
        return at.isValid() ? GridCells::onItsClock(GridCells::timeOfDayDate(), at.toUTC().time())
                            : QDateTime();
    }
    default:
        return GridCells::onItsClock(v.asDate(), v.asTime());
    }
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

GridCells::Order DataSetCells::order(int column) const {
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

CellKey DataSetCells::key(int row, int column) const {
    const FieldValue v = dataSet_.value(row, column);
    if (v.isNull())
        return {};
    const Order order = orderOf(v.column()->kind());
    try {
        switch (order) {
        case Order::Exact:
            if (v.column()->kind() == ColumnKind::DecFloat)
                return decFloatKey(v.asDecFloat());
            return v.asDecimal().unscaled.wide();
        case Order::Real:
            return v.asDouble();
        case Order::Moment:
            if (const QDateTime at = momentKey(v); at.isValid())
                return at;
            break;
        case Order::Text:
            break;
        }
    } catch (const std::exception&) {
        // Not readable as its kind: sorts as its text, after the values that are.
    }
    return text(row, column);
}

size_t DataSetCells::fingerprint(int row, int column) const {
    const FieldValue v = dataSet_.value(row, column);
    return v.isNull() ? size_t(0x9e3779b9) : qHash(QByteArrayView(v.data(), v.size()));
}

int DataSetCells::currentRow() const {
    return dataSet_.Active() ? dataSet_.RecNo() : -1;
}

} // namespace fb
