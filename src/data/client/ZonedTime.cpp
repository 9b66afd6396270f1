#include "ZonedTime.h"

#include <QDateTime>

namespace fb {

namespace {

// "HH:MM:SS" with an optional fraction of up to four digits (ten-thousandths, Firebird's
// precision), read to the millisecond as the other time values are.
std::optional<QTime> timeOfDay(QStringView text) {
    if (text.size() < 8 || text.at(2) != QLatin1Char(':') || text.at(5) != QLatin1Char(':'))
        return std::nullopt;
    bool okH = false, okM = false, okS = false;
    const int hours = text.mid(0, 2).toInt(&okH);
    const int minutes = text.mid(3, 2).toInt(&okM);
    const int seconds = text.mid(6, 2).toInt(&okS);
    int milliseconds = 0;
    if (text.size() > 8) {
        const QStringView fraction = text.mid(9);
        bool ok = false;
        const int value = fraction.toInt(&ok);
        if (text.at(8) != QLatin1Char('.') || !ok || fraction.isEmpty() || fraction.size() > 4 ||
            !fraction.front().isDigit())
            return std::nullopt;
        int tenThousandths = value;
        for (qsizetype digits = fraction.size(); digits < 4; ++digits)
            tenThousandths *= 10;
        milliseconds = tenThousandths / 10;
    }
    const QTime time(hours, minutes, seconds, milliseconds);
    if (!okH || !okM || !okS || !time.isValid())
        return std::nullopt;
    return time;
}

// The zone after the last space: a region name or a signed offset "+HH:MM".
bool splitZone(QStringView text, QStringView& rest, QString& zone) {
    const qsizetype space = text.lastIndexOf(QLatin1Char(' '));
    if (space <= 0 || space + 1 >= text.size())
        return false;
    rest = text.left(space);
    zone = text.mid(space + 1).toString();
    return true;
}

} // namespace

QString TimestampTz::toString(const QString& format) const {
    // Formatted in UTC, which has no gaps: the clock's reading stays exactly as it was.
    return QDateTime(date, time, QTimeZone::utc()).toString(format) + QLatin1Char(' ') + zone;
}

std::optional<TimestampTz> TimestampTz::fromString(QStringView text) {
    QStringView rest;
    TimestampTz v;
    if (!splitZone(text, rest, v.zone))
        return std::nullopt;
    const qsizetype space = rest.indexOf(QLatin1Char(' '));
    if (space <= 0)
        return std::nullopt;
    v.date = QDate::fromString(rest.left(space).toString(), QStringLiteral("yyyy-MM-dd"));
    const std::optional<QTime> time = timeOfDay(rest.mid(space + 1));
    if (!v.date.isValid() || !time)
        return std::nullopt;
    v.time = *time;
    return v;
}

QTimeZone TimestampTz::timeZone() const {
    if (zone.startsWith(QLatin1Char('+')) || zone.startsWith(QLatin1Char('-'))) {
        const std::optional<QTime> offset = timeOfDay(zone.mid(1) + QStringLiteral(":00"));
        if (!offset)
            return {};
        const int seconds = offset->hour() * 3600 + offset->minute() * 60;
        return QTimeZone(zone.startsWith(QLatin1Char('-')) ? -seconds : seconds);
    }
    return QTimeZone(zone.toLatin1());
}

QDateTime TimestampTz::toDateTime() const {
    const QTimeZone tz = timeZone();
    return tz.isValid() ? QDateTime(date, time, tz) : QDateTime();
}

QString TimeTz::toString(const QString& format) const {
    return time.toString(format) + QLatin1Char(' ') + zone;
}

std::optional<TimeTz> TimeTz::fromString(QStringView text) {
    QStringView rest;
    TimeTz v;
    if (!splitZone(text, rest, v.zone))
        return std::nullopt;
    const std::optional<QTime> time = timeOfDay(rest);
    if (!time)
        return std::nullopt;
    v.time = *time;
    return v;
}

} // namespace fb
