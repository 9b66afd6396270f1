#pragma once

#include <QCache>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace monitor {

// Draws a cell's text wrapped to the cell's width, keeping the laid-out text between
// reloads: most lines of a reload were already on screen the time before. A moment too wide
// for its cell is shown in a shorter form (see LogTableModel::ShortFormsRole) on one line,
// whole in its tooltip.
class LogItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The text a cell shows at a text width of `width`.
    static QString shownText(const QString& text, const QModelIndex& index, const QFontMetrics& metrics,
                             int width);

    static constexpr int kHorizontalMargin = 4;
    static constexpr int kVerticalMargin = 2;

private:
    const QStaticText& layout(const QString& text, int width, Qt::Alignment alignment,
                              const QFont& font) const;

    // A laid-out text by the text itself and everything its layout depends on.
    struct LayoutKey {
        QString text;
        int width;
        int alignment;
        QString font;
        bool operator==(const LayoutKey&) const = default;
        friend size_t qHash(const LayoutKey& key, size_t seed = 0) {
            return qHashMulti(seed, key.text, key.width, key.alignment, key.font);
        }
    };
    mutable QCache<LayoutKey, QStaticText> layouts_{4000};
};

} // namespace monitor
