#pragma once

#include "monitor/LogHeaderView.h"

#include <QPersistentModelIndex>
#include <QTableView>

namespace monitor {

// The table view: read-only; the columns share its width (LogHeaderView); each row on screen
// is as tall as its tallest cell. Rows are measured as they come into view, from the laid-out
// texts the delegate keeps; the heights move with the rows as lines come and go, so a reload
// costs the same for a hundred lines as for a hundred thousand.
//
// Lines that come or go above the view do not move what the operator reads: the line at the
// top stays at its height on the screen (at the very top the new lines appear above).
// Home and End (with or without Ctrl) go to the top and the bottom line, the selection
// following as with the arrows.
class LogTableView : public QTableView {
    Q_OBJECT
public:
    explicit LogTableView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    LogHeaderView* columnHeader() const { return static_cast<LogHeaderView*>(horizontalHeader()); }

    // Measures the rows now on screen and sets their heights.
    void fitVisibleRows();

    // A fit of the visible rows waits for the event loop (after a resize, for instance).
    bool fitPending() const { return fitPending_; }

    bool atTop() const;
    // Scrolls so that the top of `row` is `y` pixels below the top of the viewport.
    void placeRow(int row, int y);
    // Makes `index` the current one without scrolling to it; `select` selects its row alone.
    void setCurrentQuietly(const QModelIndex& index, bool select);

signals:
    // Ctrl+C (or the platform's copy key).
    void copyRequested();
    // The operator moved the current row: by a key, or by a click.
    void currentMovedByOperator(bool byKey);
    // Ctrl+wheel: steps of the text's size, > 0 larger.
    void zoomRequested(int steps);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void scheduleFit();
    // After a key moved the current row: brings it into sight with the rows measured.
    void showCurrentRow();
    // Around lines that come or go: where the line at the top is, and putting it back there.
    void noteTopLine();
    void keepTopLine();
    void linesMoved();

    QPersistentModelIndex topLine_;
    int topLineY_ = 0;
    bool fitting_ = false;
    bool fitPending_ = false;
    int wheelAngle_ = 0; // a Ctrl+wheel turn not yet a whole step
};

} // namespace monitor
