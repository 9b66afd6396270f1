#pragma once

#include "data/components/IBComponents.h"
#include "monitor/LogGridBar.h"
#include "monitor/LogGridFooter.h"
#include "monitor/LogTableView.h"
#include "monitor/core/LogProxyModel.h"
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

namespace monitor {

// The log grid: the bar (message filter, new-lines marker, pulse, read notice), the table
// view over the log and its footer.
//
// A reload inserts the lines that came and removes those that went (LogTableModel), so the
// view's current row, selection and anchor stay on their lines, and the view keeps the line
// at its top in place (at the very top new lines appear above). The current row follows the
// dataset's current record (the newest line) without moving the view, its line selected,
// until the operator moves it (a key, a click): then it stays on their line until they put
// it on the newest line again (the marker, or any key that lands there) or sort anew. A
// selection the operator made that is not the current line alone stays as it is.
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

    // Back to the newest line, whatever the sort, which the current row follows again (the marker).
    void goToNewest();
    // Text size: steps of 10 % up (> 0) or down; 0 steps back to the normal size.
    void zoomBy(int steps);
    void resetZoom();
    int zoomStep() const { return zoomStep_; }

    // Save (Ctrl+S, "Запиши като…"): every row of the table in the grid's order and columns,
    // the filter aside, as UTF-8 text, tab-separated under a header line, into a file the
    // operator picks.
    void saveLog();
    // Copy (Ctrl+C): the selected rows top to bottom, cells in the columns' order on screen,
    // separated by tabs, one line per row.
    void copySelectedRows() const;
    // Asks for the file to save to, offering `proposed`; empty: cancelled.
    using SavePathQuestion = std::function<QString(const QString& proposed)>;
    void setSavePathQuestion(SavePathQuestion ask) { askSavePath_ = std::move(ask); }
    // Shows a failure to the operator.
    void setMessageSink(std::function<void(const QString&)> show) { showMessage_ = std::move(show); }

    LogTableView* view() const { return cxGrid1DBTableView1; }
    // The view's model, and the log's lines beneath it.
    LogProxyModel* model() const { return proxy_; }
    LogTableModel* lines() const { return model_; }
    LogGridFooter* footer() const { return footer_; }
    LogGridBar* bar() const { return bar_; }
    QLineEdit* filterEdit() const { return bar_->filterEdit(); }
    QAction* copyAction() const { return copyAction_; }
    QAction* saveAction() const { return saveAction_; }
    bool followsNewest() const { return followsNewest_; }

    LogTableView* cxGrid1DBTableView1 = nullptr;

private:
    // The current row on the newest line (while it follows it); its line selected, unless the
    // operator made a selection of their own.
    void followCurrentRecord();
    bool isNewest(const QModelIndex& index) const;
    void sortChanged();
    void updateFooter();
    void updateNewLines();
    void updatePulse(const QDateTime& now);
    void addShortcut(const QKeySequence& keys, const std::function<void()>& run);
    QList<int> shownColumns() const;
    QByteArray logFileContents() const;

    LogTableModel* model_ = nullptr;
    LogProxyModel* proxy_ = nullptr;
    LogGridFooter* footer_ = nullptr;
    LogGridBar* bar_ = nullptr;
    QAction* copyAction_ = nullptr;
    QAction* saveAction_ = nullptr;
    ReadPulse pulse_;
    // The current row follows the newest line until the operator moves it elsewhere.
    bool followsNewest_ = true;
    // The newest line the operator has had on screen.
    QPersistentModelIndex seenNewest_;
    int zoomStep_ = 0;
    QFont normalFont_;
    SavePathQuestion askSavePath_;
    std::function<void(const QString&)> showMessage_;
};

} // namespace monitor
