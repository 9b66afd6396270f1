/*
 * Draws the label's text cut to the current width with a right-hand ellipsis: shownText() measures
 * the free width, and paintEvent() draws that text and sets the whole text as tooltip only when it
 * was cut.
 */
#include "ElidedLabel.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace app {

// Zero width lets layouts shrink the label below its text.
QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

QString ElidedLabel::shownText() const {
    // Margin on both sides, indent only once: width 100, margin 2, indent 3 gives 93.
    const int width = contentsRect().width() - 2 * std::max(0, margin()) - std::max(0, indent());
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, width));
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    const QString shown = shownText();
    // An empty tooltip when nothing was cut.
    setToolTip(shown == text() ? QString() : text());
    const int inset = std::max(0, margin());
    const QRect area = contentsRect().adjusted(inset + std::max(0, indent()), inset, -inset, -inset);
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
}

} // namespace app
