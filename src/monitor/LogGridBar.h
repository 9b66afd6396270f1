#pragma once

#include "app/ElidedLabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

namespace monitor {

// The strip above the rows: the message filter, the marker of new lines out of sight, the
// pulse (when the log was last read, how old its newest line is) and, on a line of its own
// while reading fails, the notice that says so. It never lies over the rows.
class LogGridBar : public QWidget {
    Q_OBJECT
public:
    explicit LogGridBar(QWidget* parent = nullptr);

    QLineEdit* filterEdit() const { return filterEdit_; }
    QToolButton* newLinesMarker() const { return marker_; }
    app::ElidedLabel* pulse() const { return pulse_; }
    QLabel* notice() const { return notice_; }

    void setPulse(const QString& text) { pulse_->setText(text); }
    // Empty hides the notice.
    void setNotice(const QString& text);
    // Empty hides the marker.
    void setNewLines(const QString& text);

signals:
    // Escape in the filter: the filter is cleared; the rows should take the keyboard back.
    void filterLeft();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* filterEdit_ = nullptr;
    QToolButton* marker_ = nullptr;
    app::ElidedLabel* pulse_ = nullptr;
    QLabel* notice_ = nullptr;
};

} // namespace monitor
