#pragma once

#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace monitor {

// Draws a cell's text wrapped to the cell's width, keeping the laid-out text between
// reloads: most lines of a reload were already on screen the time before.
class LogItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int kHorizontalMargin = 4;
    static constexpr int kVerticalMargin = 2;

private:
    const QStaticText& layout(const QString& text, int width, Qt::Alignment alignment,
                              const QFont& font) const;

    mutable QHash<size_t, QStaticText> layouts_;
};

} // namespace monitor
