/*
 * Serves in-memory log rows to the log model through LogRows, for model cases with no server. Each
 * Row holds three QVariants read as columns 0 to 2. A null QVariant reports as null, with no
 * number and empty text. A case fills rows and current directly.
 */
#pragma once

// Log rows built in memory, for the model's cases that need no server.

#include "monitor/core/LogRows.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace monitortest {

// Columns LOG_ID (integer), LOG_MSG (text) and LOG_TS (time stamp); a null QVariant is a null.
class MemoryRows : public monitor::LogRows {
public:
    struct Row {
        QVariant id;
        QVariant message;
        QVariant stamp; // QDateTime
    };

    QList<Row> rows;
    int current = -1;

    int rowCount() const override { return static_cast<int>(rows.size()); }
    // Names are matched after upper-casing; an unknown one gives -1.
    int columnIndex(const QString& fieldName) const override { return kFields.indexOf(fieldName.toUpper()); }
    Kind kind(int column) const override {
        return column == 0 ? Kind::Integer : column == 2 ? Kind::Temporal : Kind::Text;
    }
    bool isNull(int row, int column) const override { return cell(row, column).isNull(); }
    // Integer and text columns go through toLongLong. A stamp becomes milliseconds counted from
    // Julian day 0, so later stamps give larger numbers.
    std::optional<qint64> number(int row, int column) const override {
        const QVariant& v = cell(row, column);
        if (v.isNull())
            return std::nullopt;
        if (column == 2) {
            const QDateTime at = v.toDateTime();
            // There are 86'400'000 ms in a day: 10:00 on Julian day J gives J * 86'400'000 +
            // 36'000'000.
            return at.date().toJulianDay() * 86'400'000 + at.time().msecsSinceStartOfDay();
        }
        return v.toLongLong();
    }
    QString text(int row, int column) const override {
        const QVariant& v = cell(row, column);
        if (v.isNull())
            return {};
        // Stamps show to the second; other columns show their QVariant's text.
        return column == 2 ? v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) : v.toString();
    }
    int currentRow() const override { return current; }

private:
    inline static const QStringList kFields = {QStringLiteral("LOG_ID"), QStringLiteral("LOG_MSG"),
                                               QStringLiteral("LOG_TS")};

    // The row must lie within rows; any column past 1 reads the stamp.
    const QVariant& cell(int row, int column) const {
        const Row& r = rows[row];
        return column == 0 ? r.id : column == 1 ? r.message : r.stamp;
    }
};

} // namespace monitortest
