#pragma once

#include <QHeaderView>

#include <vector>

namespace monitor {

// The column headers. The columns always share the header's width in proportion to their
// shares: a column the operator resizes takes its width from its neighbours, and the widths
// then become the shares. The sort arrow has a place of its own at the right of its section,
// and the name is cut short before it rather than drawn under it; the arrow points down for a
// descending sort (the newest line first) and up for an ascending one.
class LogHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit LogHeaderView(QWidget* parent = nullptr);

    // One share per column, by the columns' logical order.
    void setColumnShares(const std::vector<double>& shares);

    static constexpr int kMinimumColumnWidth = 16;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyShares();
    void sectionDragged(int logicalIndex, int newSize);

    std::vector<double> shares_;
    bool settingWidths_ = false;
};

} // namespace monitor
