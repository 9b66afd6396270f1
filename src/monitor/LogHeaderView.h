#pragma once

#include <QHeaderView>

namespace monitor {

// The column headers. The sort arrow has a place of its own at the right of its section, and
// the name is cut short before it rather than drawn under it; the arrow points down for a
// descending sort (the newest line first) and up for an ascending one.
class LogHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit LogHeaderView(QWidget* parent = nullptr);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

} // namespace monitor
