/*
 * Formats millisecond durations as clock-like text; a negative input counts as zero.
 */
#include "ElapsedTime.h"

namespace console {

QString runningTimeText(qint64 ms) {
    if (ms < 0)
        ms = 0;
    const qint64 hours = ms / 3600000;
    // Worked: 3907250 ms gives 1 hour, 65 % 60 = 5 minutes and 3907 % 60 = 7 seconds, so
    // "1:05:07"; elapsedText adds ":250".
    const int minutes = static_cast<int>(ms / 60000 % 60);
    const int seconds = static_cast<int>(ms / 1000 % 60);
    const QString rest =
        QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
    return hours > 0 ? QString::number(hours) + QLatin1Char(':') + rest : rest;
}

QString elapsedText(qint64 ms) {
    if (ms < 0)
        ms = 0;
    const int millis = static_cast<int>(ms % 1000);
    return runningTimeText(ms) + QLatin1Char(':') + QStringLiteral("%1").arg(millis, 3, 10, QLatin1Char('0'));
}

} // namespace console
