/*
 * Paints each cell's text itself, wrapped to the cell's width as a QStaticText kept in a cache of
 * up to 4000 layouts keyed by text, width, alignment and font. shownText decides what a cell
 * shows: the text itself if it fits, otherwise the first short form from
 * LogTableModel::ShortFormsRole that fits. paint, sizeHint and helpEvent all pass the cell width
 * less both margins to shownText, so the measured row height matches what is painted, and a
 * tooltip with the whole text appears only when a shorter form is on screen.
 */
#include "LogItemDelegate.h"

#include "monitor/core/LogTableModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace monitor {

const QStaticText& LogItemDelegate::layout(const QString& text, int width, Qt::Alignment alignment,
                                           const QFont& font) const {
    // The font's key makes a changed text size lay the text out anew instead of reusing the old
    // layout.
    LayoutKey key{text, width, int(alignment), font.key()};
    if (const QStaticText* found = layouts_.object(key))
        return *found;
    // Windows, Unix and old Mac line ends all become one Unicode line separator each; replacing
    // "\r\n" first keeps it from counting as two breaks.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    lines.replace(QLatin1Char('\r'), QChar::LineSeparator);
    QStaticText laidOut(lines);
    laidOut.setTextFormat(Qt::PlainText);
    // A width of at least 1 keeps the layout valid for a cell narrower than its margins.
    laidOut.setTextWidth(std::max(1, width));
    // Only the horizontal part of the alignment applies; the text is always drawn from the area's
    // top left.
    QTextOption textOption(alignment & Qt::AlignHorizontal_Mask);
    textOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    laidOut.setTextOption(textOption);
    laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
    laidOut.prepare(QTransform(), font);
    auto* kept = new QStaticText(laidOut);
    layouts_.insert(key, kept); // the cache holds far more than one, so it keeps this one
    return *kept;
}

QString LogItemDelegate::shownText(const QString& text, const QModelIndex& index, const QFontMetrics& metrics,
                                   int width) {
    // An empty text or one that fits is shown as it is, without looking up short forms.
    if (text.isEmpty() || metrics.horizontalAdvance(text) <= width)
        return text;
    const QStringList forms = index.data(LogTableModel::ShortFormsRole).toStringList();
    for (const QString& form : forms)
        if (metrics.horizontalAdvance(form) <= width)
            return form;
    // If no form fits, the last form is shown even though it overflows; with no forms the full
    // text stays.
    return forms.isEmpty() ? text : forms.last();
}

bool LogItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() == QEvent::ToolTip && view) {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString shown =
            shownText(opt.text, index, opt.fontMetrics, opt.rect.width() - 2 * kHorizontalMargin);
        // The tooltip shows the full text only when a shorter form is on screen, and lasts while
        // the mouse stays in the cell.
        if (shown != opt.text) {
            QToolTip::showText(event->globalPos(), opt.text, view->viewport(), opt.rect);
            return true;
        }
        QToolTip::hideText();
        // When the text is shown whole, any open tooltip is hidden and the event is still
        // consumed, so no other tooltip appears.
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void LogItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text =
        shownText(opt.text, index, opt.fontMetrics, opt.rect.width() - 2 * kHorizontalMargin);
    // With no text the style draws only the background, selection and focus frame.
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget); // background, selection, focus
    if (text.isEmpty())
        return;
    const QRect area =
        opt.rect.adjusted(kHorizontalMargin, kVerticalMargin, -kHorizontalMargin, -kVerticalMargin);
    const QStaticText& laidOut = layout(text, area.width(), opt.displayAlignment, opt.font);
    // The pen's colour group follows the item's state: disabled, in an active window, or in an
    // inactive one.
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                            : QPalette::Inactive;
    painter->save();
    painter->setClipRect(opt.rect);
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                  : QPalette::Text));
    painter->drawStaticText(area.topLeft(), laidOut);
    painter->restore();
}

QSize LogItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Without a cell rect the width is the full text's natural width, so the text neither wraps
    // nor takes a short form.
    const int width = opt.rect.width() > 0 ? opt.rect.width() - 2 * kHorizontalMargin
                                           : opt.fontMetrics.horizontalAdvance(opt.text);
    const QString shown = shownText(opt.text, index, opt.fontMetrics, width);
    // An empty cell still measures one text line high.
    const QSizeF text = shown.isEmpty() ? QSizeF(0, opt.fontMetrics.height())
                                        : layout(shown, width, opt.displayAlignment, opt.font).size();
    return {static_cast<int>(std::ceil(text.width())) + 2 * kHorizontalMargin,
            static_cast<int>(std::ceil(text.height())) + 2 * kVerticalMargin};
}

} // namespace monitor
