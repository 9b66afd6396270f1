#include "PlatformChoice.h"

#include <QByteArray>
#include <QList>

namespace app {

bool preferXWayland(QByteArrayView qtVersion, bool platformChosen, bool waylandSession, bool x11Display) {
    if (platformChosen || !waylandSession || !x11Display)
        return false;
    const QList<QByteArray> parts = qtVersion.toByteArray().split('.');
    bool majorOk = false, minorOk = false;
    const int major = parts.value(0).toInt(&majorOk);
    const int minor = parts.value(1).toInt(&minorOk);
    return majorOk && minorOk && (major < 6 || (major == 6 && minor < 5));
}

} // namespace app
