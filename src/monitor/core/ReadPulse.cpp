/*
 * Holds the state behind the grid bar's read status and turns it into text. succeeded() records
 * the read time and the newest line's stamp, and it clears any failure. failed() keeps the time of
 * the first failure and latches a lost connection. pulseText() and noticeText() format that state,
 * and the static helpers format ages and counts.
 */
#include "ReadPulse.h"

#include <algorithm>

namespace monitor {

namespace {
const QString kTimeFormat = QStringLiteral("hh:mm:ss");
} // namespace

void ReadPulse::succeeded(const QDateTime& now, const QDateTime& newestLine) {
    lastRead_ = now;
    newestLine_ = newestLine;
    failingSince_ = {};
    connectionLost_ = false;
}

void ReadPulse::failed(const QDateTime& now, bool connectionLost) {
    // Only the first failure in a streak sets the time, so the notice keeps naming when reading
    // began to fail.
    if (!failingSince_.isValid())
        failingSince_ = now;
    // A lost connection stays flagged through later failures that report no loss, until the next
    // successful read clears it.
    connectionLost_ = connectionLost_ || connectionLost;
}

QString ReadPulse::pulseText(const QDateTime& now) const {
    if (!lastRead_.isValid())
        return {};
    const QString read = QStringLiteral("Обновено %1").arg(lastRead_.toString(kTimeFormat));
    if (!newestLine_.isValid())
        return read + QStringLiteral(" · дневникът е празен");
    // A server whose clock runs ahead may stamp a line "in the future".
    return read + QStringLiteral(" · последен ред преди ") +
           ageText(std::max<qint64>(0, newestLine_.secsTo(now)));
}

QString ReadPulse::noticeText() const {
    if (!failingSince_.isValid())
        return {};
    const QString since = failingSince_.toString(kTimeFormat);
    if (connectionLost_)
        return QStringLiteral(
                   "Дневникът не може да бъде прочетен от %1: връзката с базата данни е прекъсната. "
                   "Затворете Vantrel и го стартирайте отново, за да се свърже.")
            .arg(since);
    return QStringLiteral("Дневникът не може да бъде прочетен от %1. Нов опит на всеки 2 секунди.")
        .arg(since);
}

// Example: 3725 s gives 3725 / 3600 = 1 h and (3725 % 3600) / 60 = 2 min, padded to "1 ч 02 мин";
// 59 s stays in seconds.
QString ReadPulse::ageText(qint64 seconds) {
    if (seconds < 60)
        return QStringLiteral("%1 с").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 мин").arg(seconds / 60);
    return QStringLiteral("%1 ч %2 мин")
        .arg(seconds / 3600)
        .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'));
}

QString ReadPulse::newLinesText(int count) {
    return count == 1 ? QStringLiteral("1 нов ред") : QStringLiteral("%1 нови реда").arg(count);
}

} // namespace monitor
