#include "ScreenCentring.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace app {

ScreenCentring::ScreenCentring(QWidget& window) : window_(window) {
    window.installEventFilter(this);
}

void ScreenCentring::centre() {
    const QScreen* screen = window_.screen() ? window_.screen() : QGuiApplication::primaryScreen();
    if (!screen || settled_ || window_.windowState() != Qt::WindowNoState)
        return;
    QRect frame = window_.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    if (frame.topLeft() == window_.frameGeometry().topLeft())
        return;
    centring_ = true;
    window_.move(frame.topLeft()); // a window's position is that of its frame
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
    case QEvent::Hide:
        settled_ = false; // shown again (a message box of the same object): placed anew
        break;
    default:
        break;
    }
    return false;
}

} // namespace app
