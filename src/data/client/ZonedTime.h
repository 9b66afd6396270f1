#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>
#include <QTimeZone>

#include <optional>

namespace fb {

// A value of TIMESTAMP WITH TIME ZONE: the date and time of day as a clock in its zone showed
// them, and that zone as the server names it, a region ("Europe/Sofia") or an offset
// ("+05:30"). Never shifted into the workstation's zone.
struct TimestampTz {
    QDate date;
    QTime time;
    QString zone;

    bool isNull() const { return date.isNull() && time.isNull() && zone.isEmpty(); }
    // `format` as for QDateTime::toString, then a space and the zone: "29.03.2026 04:30:15 Europe/Sofia".
    QString toString(const QString& format) const;
    // The server's text "2026-03-29 04:30:15.1234 Europe/Sofia"; nothing when it is not one.
    static std::optional<TimestampTz> fromString(QStringView text);
    // The zone as Qt knows it; invalid for a region that the workstation's zone data lacks.
    QTimeZone timeZone() const;
    // The moment in that zone (invalid when the zone is unknown here).
    QDateTime toDateTime() const;
    friend bool operator==(const TimestampTz&, const TimestampTz&) = default;
};

// A value of TIME WITH TIME ZONE: the time of day in its zone, and the zone as above.
struct TimeTz {
    QTime time;
    QString zone;

    bool isNull() const { return time.isNull() && zone.isEmpty(); }
    // `format` as for QTime::toString, then a space and the zone: "03:30:15 +05:30".
    QString toString(const QString& format) const;
    // The server's text "03:30:15.5000 +05:30"; nothing when it is not one.
    static std::optional<TimeTz> fromString(QStringView text);
    friend bool operator==(const TimeTz&, const TimeTz&) = default;
};

} // namespace fb
