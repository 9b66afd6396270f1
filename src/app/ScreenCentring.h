#pragma once

#include <QObject>

class QWidget;

namespace app {

// Keeps a top-level window centred on its screen by its outer frame, from the moment it is
// shown until it is first activated. The window manager adds its frame only once the window
// is mapped, so the first placement (call centre() from the window's show event, once its
// size is final) goes by the frame known then, and each move or resize that follows until the
// activation centres it again by the real frame.
//
// Only where the platform lets a program place its windows: on Wayland the compositor places
// every window itself (a box over the window it belongs to), and nothing here tries.
class ScreenCentring : public QObject {
public:
    // Watches `window`; meant as a member of the window's class.
    explicit ScreenCentring(QWidget& window);
    ScreenCentring(const ScreenCentring&) = delete;
    ScreenCentring& operator=(const ScreenCentring&) = delete;

    void centre();

    // False on Wayland, where moving a top-level window is ignored.
    static bool platformPlacesWindows();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    bool settled_ = false;
    bool centring_ = false;
};

} // namespace app
