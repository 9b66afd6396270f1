#include "ScreenCentring.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace app {

ScreenCentring::ScreenCentring(QWidget& window) : window_(window) {
    window.installEventFilter(this);
}

bool ScreenCentring::platformPlacesWindows() {
    // "wayland", "wayland-egl" and the like: the compositor alone places top-level windows.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void ScreenCentring::centre() {
    const QScreen* screen = window_.screen() ? window_.screen() : QGuiApplication::primaryScreen();
    if (!screen || !platformPlacesWindows() || settled_ || window_.windowState() != Qt::WindowNoState)
        return;
    // The platform window's frame, asked afresh: the widget's own copy of the frame margins is
    // updated only when the window moves, and the window manager may frame it in place.
    QWindow* handle = window_.windowHandle();
    const QRect frame = handle ? handle->frameGeometry() : window_.frameGeometry();
    QRect centred = frame;
    centred.moveCenter(screen->availableGeometry().center());
    if (centred.topLeft() == frame.topLeft())
        return;
    centring_ = true;
    if (handle)
        handle->setFramePosition(centred.topLeft());
    else
        window_.move(centred.topLeft());
    centring_ = false;
}

bool ScreenCentring::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_)
        return false;
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        if (!centring_ && window_.isVisible())
            centre();
        break;
    case QEvent::WindowActivate:
        centre();
        settled_ = true;
        break;
    default:
        break;
    }
    return false;
}

} // namespace app
