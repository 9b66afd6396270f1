#pragma once

#include <QTableView>
#include <QWidget>

#include <vector>

namespace monitor {

// The row under the table that shows the footer summaries, its cells lined up with the
// columns. A text wider than its cell runs on over the empty cells to its right.
class LogGridFooter : public QWidget {
    Q_OBJECT
public:
    explicit LogGridFooter(QTableView* view, QWidget* parent = nullptr);

    void setCellText(int logicalColumn, const QString& text);
    QString cellText(int logicalColumn) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTableView* view_;
    std::vector<QString> texts_;
};

} // namespace monitor
