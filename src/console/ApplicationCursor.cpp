#include "ApplicationCursor.h"

#include <QApplication>
#include <QCursor>

namespace console {

void ApplicationCursor::setWaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The operation blocks the event loop next: let the menu close and the cursor reach the
    // screen first, without taking any input.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ApplicationCursor::restoreCursor() {
    QApplication::restoreOverrideCursor();
}

} // namespace console
