#include "ZonedTime.h"

#include <QDateTime>

namespace fb {

namespace {

// "HH:MM:SS" with an optional fraction of up to four digits (ten-thousandths, Firebird's
// precision), read to the millisecond as the other time values are: the fourth digit goes.
std::optional<QTime> timeOfDay(QStringView text) {
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point >= 0 && text.size() - point - 1 == 4 && text.back().isDigit())
        text.chop(1);
    const QTime time = QTime::fromString(text, point < 0 ? u"HH:mm:ss" : u"HH:mm:ss.z");
    if (!time.isValid())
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
    v.date = QDate::fromString(rest.left(space), u"yyyy-MM-dd");
    const std::optional<QTime> time = timeOfDay(rest.mid(space + 1));
    if (!v.date.isValid() || !time)
        return std::nullopt;
    v.time = *time;
    return v;
}

QTimeZone TimestampTz::timeZone() const {
    // Qt names a zone by its offset as "UTC+05:30".
    const bool offset = zone.startsWith(QLatin1Char('+')) || zone.startsWith(QLatin1Char('-'));
    return QTimeZone(((offset ? QStringLiteral("UTC") : QString()) + zone).toLatin1());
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
