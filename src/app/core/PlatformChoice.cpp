#include "PlatformChoice.h"

#include <QLatin1String>
#include <QVersionNumber>

namespace app {

bool preferXWayland(QByteArrayView qtVersion, bool platformChosen, bool waylandSession, bool x11Display) {
    if (platformChosen || !waylandSession || !x11Display)
        return false;
    const QVersionNumber version =
        QVersionNumber::fromString(QLatin1String(qtVersion.data(), qtVersion.size()));
    // A version without its minor number is not understood: the Wayland client stays.
    return version.segmentCount() >= 2 && version < QVersionNumber(6, 5);
}

} // namespace app
