#pragma once

#include "GridColumn.h"
#include "IBComponents.h"
#include "LogGridFooter.h"
#include "LogTableModel.h"
#include "LogTableView.h"

#include <QAction>
#include <QLineEdit>
#include <QList>
#include <QWidget>

#include <functional>
#include <vector>

namespace monitor {

// The log grid: an optional message filter, the table view over the log and its footer.
//
// The reader keeps their place across reloads: while the view is at the top it stays there
// and new lines appear above; once scrolled away, the line at the top of the view stays at
// the same height on the screen until the operator scrolls back. The current row follows
// the dataset's current record without moving the view; a selection the operator made
// stays on the same lines (by their keys).
class LogGrid : public QWidget {
    Q_OBJECT
public:
    explicit LogGrid(QWidget* parent = nullptr);

    // Binds the view to the data source's dataset (null unbinds).
    void setDataSource(fb::TDataSource* source);
    // Reads the rows anew through `read` (which must not throw), keeping the reader's place;
    // the view sees one update, once `read` has returned.
    void refresh(const std::function<void()>& read);

    LogTableView* view() const { return cxGrid1DBTableView1; }
    LogTableModel* model() const { return model_; }
    LogGridFooter* footer() const { return footer_; }
    QLineEdit* filterEdit() const { return filterEdit_; }
    QAction* copyAction() const { return copyAction_; }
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

    LogTableModel* model_ = nullptr;
    LogGridFooter* footer_ = nullptr;
    QLineEdit* filterEdit_ = nullptr;
    QAction* copyAction_ = nullptr;
    std::vector<GridColumn*> columns_;
    bool keepingPlace_ = false;
    bool selectingRows_ = false; // the grid itself is selecting
    // The selection is the grid's own (the current record's line) and moves on with the
    // current record; any the operator made (a click, a key), even of that same line, stays.
    bool gridSelected_ = false;
};

} // namespace monitor
