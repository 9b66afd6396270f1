#pragma once

// The log grid over lines built in memory, no server: a grid of 900 by 600 over lines 1 to 300,
// and the ways the cases over it reach, refresh, size and read it.

#include "MemoryCells.h"
#include "ShownRows.h"
#include "Words.h"
#include "monitor/LogGrid.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace monitortest {

// A line's text by its LOG_ID.
using Texts = std::function<QString(qint64 id)>;

// Every third line wraps over several text lines.
QString wrappedEveryThird(qint64 id);

class MemoryGrid {
public:
    // Lines 1 to 300 read into a grid of 900 by 600, shown; waitShown() waits for it.
    MemoryGrid();

    // On screen and settled, the newest line the current one (fails the case when not).
    void waitShown();

    // Lines 1 to `newest` read again, newest first, as every refresh reads them.
    void refreshUpTo(qint64 newest, const Texts& texts = wrappedEveryThird);
    // Lines with these texts, the first the oldest (LOG_ID 1).
    void showLines(const QStringList& oldestFirst);
    // Waits until geometry changes and the deferred fitting of rows have run.
    [[nodiscard]] bool settle() const;
    // The grid at this size, settled.
    [[nodiscard]] bool showAt(int width, int height);
    // The grid the active window, the keyboard in its rows (shortcuts answer only there).
    [[nodiscard]] bool activate();

    qint64 keyAt(int row) const { return idAt(*grid_->model(), row); }
    qint64 currentKey() const { return keyAt(view()->currentIndex().row()); }
    QString textOf(int row, const QString& field) const { return textAt(*grid_->model(), row, field); }
    int rows() const { return grid_->model()->rowCount(); }
    QString footer() const { return grid_->footer()->cellText(0); }
    QStringList messages() const;

    monitor::LogGrid* widget() const { return grid_.get(); }
    monitor::LogTableView* view() const { return grid_->view(); }
    QAbstractItemModel* model() const { return grid_->model(); }
    // The lines beneath the grid.
    MemoryCells& cells() { return cells_; }

private:
    MemoryCells cells_;
    std::unique_ptr<monitor::LogGrid> grid_;
};

} // namespace monitortest
