#include "QtMessageBoxes.h"

#include "app/ScreenCentring.h"
#include "app/core/Termination.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <utility>

namespace app {

namespace {

// A box centred on the screen rather than on its window, where the platform lets a program
// place its windows. It takes its final size only in its own show event, so it is placed after
// that.
class CentredMessageBox : public QMessageBox {
public:
    CentredMessageBox(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
                      QWidget* parent)
        : QMessageBox(icon, QApplication::applicationName(), text, buttons, parent) {}

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        centring_.centre();
    }

private:
    ScreenCentring centring_{*this};
};

// Where the platform does not let a program place or activate its windows (Wayland), a click
// on the window gives the window the keyboard although the box blocks it, so that Return and
// Escape would reach nothing. The box is then shown afresh, and as a new window it gets the
// keyboard back.
class KeyboardBack : public QObject {
public:
    KeyboardBack(QWidget* window, QMessageBox& box) : box_(box) {
        if (window && !ScreenCentring::platformPlacesWindows())
            window->installEventFilter(this);
    }
    // True once for each time the box was closed to be shown again.
    bool reopen() { return std::exchange(reopen_, false); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && box_.isVisible() && !reopen_) {
            reopen_ = true;
            QMetaObject::invokeMethod(&box_, &QWidget::hide, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QMessageBox& box_;
    bool reopen_ = false;
};

// A text taller than half the screen (a long list of corrections, say) scrolls inside the
// box, so that the box and its buttons stay on the screen.
void scrollWhenTall(QMessageBox& box) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    if (!label || !grid || !screen)
        return;
    const int limit = screen->availableGeometry().height() / 2;
    if (label->sizeHint().height() <= limit)
        return;
    auto* scroll = new QScrollArea(&box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    delete grid->replaceWidget(label, scroll);
    scroll->setWidget(label); // the scroll area owns the label from here on
    scroll->setFixedHeight(limit);
    scroll->setMinimumWidth(qMin(label->sizeHint().width(), screen->availableGeometry().width() / 2) +
                            scroll->verticalScrollBar()->sizeHint().width());
    label->setWordWrap(true);
}

} // namespace

int QtMessageBoxes::run(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
                        QMessageBox::StandardButton defaultButton) {
    // The program is ending: nobody is asked or told anything more (a question reads as No).
    if (termination::requested())
        return QMessageBox::NoButton;
    QWidget* parent = window_ && window_->isVisible() ? window_.data() : nullptr;
    CentredMessageBox box(icon, displayText(text), buttons, parent);
    box.setDefaultButton(defaultButton);
    box.setTextFormat(Qt::PlainText);
    scrollWhenTall(box);
    KeyboardBack keyboard(parent, box);
    int answer = QMessageBox::NoButton;
    do
        answer = box.exec();
    while (keyboard.reopen());
    return answer;
}

bool QtMessageBoxes::confirm(const QString& text) {
    // No is the default, so that Return pressed twice never says Yes to an irreversible step;
    // Escape answers No as well.
    return run(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

void QtMessageBoxes::information(const QString& text) {
    run(QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtMessageBoxes::plain(const QString& text) {
    run(QMessageBox::NoIcon, text, QMessageBox::Ok, QMessageBox::Ok);
}

} // namespace app
