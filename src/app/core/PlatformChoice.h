#pragma once

#include <QByteArrayView>

namespace app {

// Qt's Wayland client before 6.5 can free a menu's window while a frame callback for it is
// still on its way, and the callback then ends the program (Debian 12's Qt 6.4, as the menu
// closes). Whether the programs should run on X11, through the session's XWayland, instead:
// only with such a Qt, in a Wayland session that offers an X11 display, and when the user
// chose no platform (QT_QPA_PLATFORM or -platform).
bool preferXWayland(QByteArrayView qtVersion, bool platformChosen, bool waylandSession, bool x11Display);

} // namespace app
