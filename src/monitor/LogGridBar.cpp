/*
 * Builds the strip above the log rows: a labelled filter edit, a hidden new-lines marker and a
 * right-aligned pulse label share one horizontal line, with a word-wrapped notice hidden beneath
 * them. setNotice and setNewLines each show their widget only while its text is non-empty, and
 * replace the text only when it differs. The bar filters the edit's own key presses, so a plain
 * Escape empties the filter and emits filterLeft.
 */
#include "LogGridBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace monitor {

LogGridBar::LogGridBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cxGrid1FilterBar"));
    auto* filterLabel = new QLabel(QStringLiteral("Филтър:"), this);
    filterEdit_ = new QLineEdit(this);
    filterEdit_->setObjectName(QStringLiteral("cxGrid1FilterEdit"));
    filterEdit_->setPlaceholderText(
        QStringLiteral("покажи само редовете, чието съобщение (LOG_MSG) съдържа този текст"));
    filterEdit_->setClearButtonEnabled(true);
    filterEdit_->setMinimumWidth(120);
    filterEdit_->setToolTip(QStringLiteral("Ctrl+F: към филтъра; Esc: изчисти го и се върни към редовете"));
    // Routes the edit's events through eventFilter below before the edit itself handles them,
    // which is how Escape is caught.
    filterEdit_->installEventFilter(this);
    filterLabel->setBuddy(filterEdit_);

    marker_ = new QToolButton(this);
    marker_->setObjectName(QStringLiteral("cxGrid1NewLines"));
    marker_->setToolTip(QStringLiteral("Към най-новия ред (Ctrl+Home)"));
    marker_->setAutoRaise(true);
    // Clicking the marker leaves the keyboard focus where it was, on the rows or in the filter.
    marker_->setFocusPolicy(Qt::NoFocus);
    marker_->setStyleSheet(QStringLiteral("QToolButton { color: palette(highlight); font-weight: bold; }"));
    // Stays hidden until setNewLines is given non-empty text.
    marker_->hide();

    pulse_ = new app::ElidedLabel(this);
    pulse_->setObjectName(QStringLiteral("cxGrid1Pulse"));
    pulse_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pulse_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("cxGrid1ReadNotice"));
    notice_->setWordWrap(true);
    // Plain text, so characters in a failure message that look like markup are shown as they are.
    notice_->setTextFormat(Qt::PlainText);
    notice_->setStyleSheet(QStringLiteral("QLabel { background-color: #fdecea; color: #8a1c12; border: 1px "
                                          "solid #e6a29b; padding: 3px 6px; }"));
    notice_->hide();

    auto* filterLine = new QHBoxLayout;
    filterLine->setContentsMargins(0, 0, 0, 0);
    filterLine->addWidget(filterLabel);
    // Stretch 1 gives the filter edit all the width the marker and pulse leave over.
    filterLine->addWidget(filterEdit_, 1);
    filterLine->addWidget(marker_);
    filterLine->addWidget(pulse_); // as wide as its text while the filter keeps room to type
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 3, 4, 3);
    layout->setSpacing(3);
    layout->addLayout(filterLine);
    layout->addWidget(notice_);
}

void LogGridBar::setNotice(const QString& text) {
    // Comparing first leaves the label alone when the same text comes again on each read.
    if (notice_->text() != text)
        notice_->setText(text);
    notice_->setVisible(!text.isEmpty());
}

void LogGridBar::setNewLines(const QString& text) {
    if (marker_->text() != text)
        marker_->setText(text);
    marker_->setVisible(!text.isEmpty());
}

bool LogGridBar::eventFilter(QObject* watched, QEvent* event) {
    // Only Escape with no modifiers; Shift+Escape and the like reach the edit as usual.
    if (watched == filterEdit_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        filterEdit_->clear();
        emit filterLeft();
        // Returning true consumes the key, so the edit does not handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace monitor
