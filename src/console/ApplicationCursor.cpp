#include "ApplicationCursor.h"

#include <QApplication>
#include <QCursor>

namespace console {

void ApplicationCursor::setWaitCursor() {
    // Brought to the screen by the event loop, which runs on while the operation's thread
    // waits for the server.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void ApplicationCursor::restoreCursor() {
    QApplication::restoreOverrideCursor();
}

} // namespace console
