#pragma once

#include <QString>
#include <QtGlobal>

namespace console {

// "nn:ss:zzz" below one hour; from one hour on the whole hours come first, unpadded:
// "h:nn:ss:zzz" (1 h 5 min 7.250 s reads "1:05:07:250").
QString elapsedText(qint64 ms);

// The same without the milliseconds, for a time that is still running: "nn:ss", from one
// hour on "h:nn:ss"; the seconds are whole ones, never rounded up.
QString runningTimeText(qint64 ms);

} // namespace console
