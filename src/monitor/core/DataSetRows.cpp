#include "DataSetRows.h"

#include "data/components/CellText.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace monitor {

namespace {

LogRows::Kind kindOf(fb::ColumnKind kind) {
    switch (kind) {
    case fb::ColumnKind::Integer:
    case fb::ColumnKind::Decimal:
    case fb::ColumnKind::DecFloat:
        return LogRows::Kind::Integer;
    case fb::ColumnKind::Date:
    case fb::ColumnKind::Time:
    case fb::ColumnKind::Timestamp:
    case fb::ColumnKind::TimeTz:
    case fb::ColumnKind::TimestampTz:
        return LogRows::Kind::Temporal;
    default:
        return LogRows::Kind::Text;
    }
}

// Milliseconds since the start of the Julian calendar (a time of day alone: since midnight), on
// the clock of the value's own zone.
qint64 temporalKey(const fb::FieldValue& v) {
    const fb::ColumnKind kind = v.column()->kind();
    const bool timeOnly = kind == fb::ColumnKind::Time || kind == fb::ColumnKind::TimeTz;
    const QDate date = timeOnly ? QDate() : v.asDate();
    const QTime time = kind == fb::ColumnKind::Date ? QTime() : v.asTime();
    return (date.isValid() ? date.toJulianDay() * 86'400'000 : 0) +
           (time.isValid() ? time.msecsSinceStartOfDay() : 0);
}

} // namespace

void DataSetRows::refreshColumns() {
    rawDecoders_.clear();
    const int columns = dataSet_.Active() ? dataSet_.FieldCount() : 0;
    rawDecoders_.resize(static_cast<size_t>(columns));
    for (int column = 0; column < columns; ++column) {
        const QByteArray codec = source_.RawText.codecOf(dataSet_, column);
        if (!codec.isEmpty())
            rawDecoders_[static_cast<size_t>(column)] =
                std::make_unique<QStringDecoder>(codec.constData(), QStringConverter::Flag::Stateless);
    }
}

int DataSetRows::rowCount() const {
    return dataSet_.Active() ? dataSet_.RecordCount() : 0;
}

int DataSetRows::columnIndex(const QString& fieldName) const {
    return dataSet_.Active() ? dataSet_.FieldIndex(fieldName) : -1;
}

LogRows::Kind DataSetRows::kind(int column) const {
    return kindOf(dataSet_.columnInfo(column).kind());
}

bool DataSetRows::isNull(int row, int column) const {
    return dataSet_.value(row, column).isNull();
}

std::optional<qint64> DataSetRows::number(int row, int column) const {
    const fb::FieldValue v = dataSet_.value(row, column);
    if (v.isNull())
        return std::nullopt;
    try {
        switch (v.column()->kind()) {
        case fb::ColumnKind::Integer:
        case fb::ColumnKind::Decimal:
            // SMALLINT to BIGINT as 64 bits; past that range (INT128, NUMERIC(38), sent as
            // text) at its nearest end.
            return v.column()->readAsText() ? v.asInt128().toInt64Saturated() : v.asInt64();
        case fb::ColumnKind::DecFloat: {
            const double value = v.asDouble();
            if (std::isnan(value))
                return std::numeric_limits<qint64>::min();
            return std::llround(std::clamp(value, -9.2e18, 9.2e18)); // infinities at the ends
        }
        default:
            return kindOf(v.column()->kind()) == Kind::Temporal ? temporalKey(v) : v.asInt64();
        }
    } catch (const std::exception&) {
        return std::nullopt; // the server's text that the data layer could not read: sorts as text
    }
}

QString DataSetRows::text(int row, int column) const {
    const auto index = static_cast<size_t>(column);
    return fb::cellText(dataSet_.value(row, column),
                        index < rawDecoders_.size() ? rawDecoders_[index].get() : nullptr);
}

size_t DataSetRows::fingerprint(int row, int column) const {
    const fb::FieldValue v = dataSet_.value(row, column);
    return v.isNull() ? size_t(0x9e3779b9) : qHash(QByteArrayView(v.data(), v.size()));
}

int DataSetRows::currentRow() const {
    return dataSet_.Active() ? dataSet_.RecNo() : -1;
}

} // namespace monitor
