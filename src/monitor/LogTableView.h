#pragma once

#include "monitor/core/LogTableModel.h"

#include <QHash>
#include <QSet>
#include <QTableView>

#include <vector>

namespace monitor {

// The table view: read-only; the columns always share the viewport's width in proportion
// to their widths (a column the user resizes takes its width from its neighbours); each
// visible row is as tall as its tallest cell. Only rows on screen are measured, and the
// heights are remembered by the rows' keys, so a reload costs the same for a hundred lines
// as for a hundred thousand.
class LogTableView : public QTableView {
    Q_OBJECT
public:
    explicit LogTableView(QWidget* parent = nullptr);

    void setLogModel(LogTableModel* model);
    LogTableModel* logModel() const { return model_; }

    void setColumnWeights(const std::vector<double>& weights);

    // Measures the rows now on screen and sets their heights.
    void fitVisibleRows();
    // After the rows were read anew: rows get back the heights measured for their keys.
    void restoreRowHeights();
    // Also forgets the heights measured so far (the columns' widths changed).
    void forgetMeasurements();

    // A fit of the visible rows waits for the event loop (after a resize, for instance).
    bool fitPending() const { return fitPending_; }

    bool atTop() const;
    // Scrolls so that the top of `row` is `y` pixels below the top of the viewport.
    void placeRow(int row, int y);

signals:
    // Ctrl+C (or the platform's copy key).
    void copyRequested();
    // The operator moved the current row: a key, a click.
    void currentMovedByOperator();
    // Ctrl+Home: back to the newest line.
    void newestRequested();
    // Ctrl+wheel: steps of the text's size, > 0 larger.
    void zoomRequested(int steps);

protected:
    // A Shift+click selects from the line last clicked without Shift, found by its key: the
    // refresh reads the rows anew, and the view's own anchor does not outlive that.
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct KnownHeight {
        size_t textHash;
        int height;
    };

    void applyColumnWidths();
    void columnResized(int logicalIndex, int oldSize, int newSize);
    void scheduleFit();
    // After a key moved the current row: brings it into sight with the rows measured.
    void showCurrentRow();
    size_t textHash(int row) const;
    // Sets a row's height and notes a row measured taller than one line. Callers hold the
    // header's updates back around their loops, so that each call costs O(1).
    void resizeRow(int row, int height);

    LogTableModel* model_ = nullptr;
    std::vector<double> weights_;
    QSet<int> measuredRows_; // rows whose height is not the default one
    QHash<qint64, KnownHeight> knownHeights_;
    bool hasAnchor_ = false;
    qint64 anchorKey_ = 0; // the line last clicked without Shift
    bool settingWidths_ = false;
    bool fitting_ = false;
    bool fitPending_ = false;
    int wheelAngle_ = 0; // a Ctrl+wheel turn not yet a whole step
};

} // namespace monitor
