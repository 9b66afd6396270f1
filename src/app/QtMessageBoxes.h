#pragma once

#include "app/core/MessageBoxes.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace app {

// Real boxes on the screen. Each box belongs to the program's window once that window is on
// the screen (before, it has no parent): the window manager or compositor then keeps the box
// above the window, and a click on the window cannot bury it.
class QtMessageBoxes : public MessageBoxes {
public:
    void setWindow(QWidget* window) { window_ = window; }

    bool confirm(const QString& text) override;
    void information(const QString& text) override;
    void plain(const QString& text) override;

private:
    int run(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton defaultButton);

    QPointer<QWidget> window_;
};

} // namespace app
