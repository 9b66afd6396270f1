#pragma once

#include "data/components/IBComponents.h"
#include "monitor/GridColumn.h"
#include "monitor/LogGridBar.h"
#include "monitor/LogGridFooter.h"
#include "monitor/LogTableView.h"
#include "monitor/core/LogTableModel.h"
#include "monitor/core/ReadPulse.h"

#include <QAction>
#include <QByteArray>
#include <QDateTime>
#include <QFont>
#include <QLineEdit>
#include <QList>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

namespace monitor {

// The log grid: the bar (message filter, new-lines marker, pulse, read notice), the table
// view over the log and its footer.
//
// The reader keeps their place across reloads: while the view is at the top it stays there
// and new lines appear above; once scrolled away, the line at the top of the view stays at
// the same height on the screen until the operator scrolls back. The current row follows
// the dataset's current record (the newest line) without moving the view, until the operator
// moves it (a key, a click): then it stays on their line until they go back to the newest
// one (Ctrl+Home, the marker) or sort anew. A selection the operator made stays on the same
// lines (by their keys).
class LogGrid : public QWidget {
    Q_OBJECT
public:
    explicit LogGrid(QWidget* parent = nullptr);

    // Binds the view to the data source's dataset (null unbinds).
    void setDataSource(fb::TDataSource* source);
    // Reads the rows anew through `read` (which must not throw), keeping the reader's place;
    // the view sees one update, once `read` has returned.
    void refresh(const std::function<void()>& read);
    // What the bar says of the last read: it worked at `now`, or it failed (the grid is then
    // empty), with the connection itself lost or not.
    void readSucceeded(const QDateTime& now);
    void readFailed(const QDateTime& now, bool connectionLost);

    // Back to the newest line, which the current row follows again (Ctrl+Home, the marker).
    void goToNewest();
    // Text size: steps of 10 % up (> 0) or down; 0 steps back to the normal size.
    void zoomBy(int steps);
    void resetZoom();
    int zoomStep() const { return zoomStep_; }

    // Save (Ctrl+S, "Запиши като…"): every row of the table in the grid's order and columns,
    // as UTF-8 text, tab-separated under a header line, into a file the operator picks.
    void saveLog();
    // The header line and every row, as saveLog() writes them.
    QByteArray logFileContents() const;
    // Asks for the file to save to, offering `proposed`; empty: cancelled.
    using SavePathQuestion = std::function<QString(const QString& proposed)>;
    void setSavePathQuestion(SavePathQuestion ask) { askSavePath_ = std::move(ask); }
    // Shows a failure to the operator.
    void setMessageSink(std::function<void(const QString&)> show) { showMessage_ = std::move(show); }

    LogTableView* view() const { return cxGrid1DBTableView1; }
    LogTableModel* model() const { return model_; }
    LogGridFooter* footer() const { return footer_; }
    LogGridBar* bar() const { return bar_; }
    QLineEdit* filterEdit() const { return bar_->filterEdit(); }
    QAction* copyAction() const { return copyAction_; }
    QAction* saveAction() const { return saveAction_; }
    bool followsNewest() const { return followsNewest_; }
    const std::vector<GridColumn*>& columns() const { return columns_; }

    // The field shown in a row of the view (display text), for checks and copying.
    QString text(int row, const QString& fieldName) const;
    // The selected rows top to bottom, cells in the columns' order on screen, separated by
    // tabs, one line per row.
    QString selectedRowsText() const;
    void copySelectedRows() const;

    QObject* cxGrid1Level1 = nullptr;
    LogTableView* cxGrid1DBTableView1 = nullptr;
    GridColumn* cxGrid1DBTableView1LOG_ID = nullptr;
    GridColumn* cxGrid1DBTableView1LOG_MSG = nullptr;
    GridColumn* cxGrid1DBTableView1LOG_TS = nullptr;

private:
    struct ReadingPlace {
        bool atTop = true;
        bool hasTopRow = false;
        qint64 topKey = 0; // the line at the top of the view
        int topY = 0;      // where its top is, relative to the viewport (<= 0)
        QList<qint64> selectedKeys;
        bool selectionFollowsCurrent = true;
    };

    ReadingPlace currentPlace() const;
    void keepingPlace(const std::function<void()>& change);
    void restorePlace(const ReadingPlace* place);
    void selectRows(const QList<qint64>& keys);
    void sortChanged();
    void updateFooter();
    void updateNewLines();
    void updatePulse(const QDateTime& now);
    void addShortcut(const QKeySequence& keys, const std::function<void()>& run);
    QList<int> shownColumns() const;

    LogTableModel* model_ = nullptr;
    LogGridFooter* footer_ = nullptr;
    LogGridBar* bar_ = nullptr;
    QAction* copyAction_ = nullptr;
    QAction* saveAction_ = nullptr;
    ReadPulse pulse_;
    // The current row: the newest line's, or the operator's line (by its key).
    bool followsNewest_ = true;
    qint64 operatorKey_ = 0;
    // The newest line the operator has had on screen, and the shown row of the newest line.
    bool seenNewest_ = false;
    qint64 seenNewestKey_ = 0;
    int newestRow_ = -1;
    int zoomStep_ = 0;
    QFont normalFont_;
    SavePathQuestion askSavePath_;
    std::function<void(const QString&)> showMessage_;
    std::vector<GridColumn*> columns_;
    bool keepingPlace_ = false;
    bool selectingRows_ = false; // the grid itself is selecting
    // The selection is the grid's own (the current record's line) and moves on with the
    // current record; any the operator made (a click, a key), even of that same line, stays.
    bool gridSelected_ = false;
};

} // namespace monitor
