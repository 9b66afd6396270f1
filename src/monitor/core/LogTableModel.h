#pragma once

#include "data/components/DataSetCells.h"
#include "data/components/IBComponents.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

namespace monitor {

// The log's lines as a read-only table, newest first (by the key field), over cells that the
// data layer already holds; values are decoded only when a cell is asked for. The grid's
// sort and filter are a proxy's (LogProxyModel).
//
// Reading the cells again (reload()) compares them with the lines shown by their keys
// (lineChanges): lines that came are inserted, lines that went are removed, lines whose
// values changed are announced as changed. Only a log emptied or written anew as a whole
// resets the model. Qt's persistent indexes (the view's current row, selection and anchor)
// thus stay on their lines, and a read that brings nothing new tells the views nothing.
class LogTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        // A moment's shorter forms, longest first ("dd.MM hh:mm:ss", "hh:mm:ss"), for a cell
        // too narrow for the whole date and time; none for other columns.
        ShortFormsRole = Qt::UserRole + 1,
    };

    // `fields`: the fields shown, left to right; each header shows its field's name.
    // `keyField`: the field that identifies a line and grows with every new one.
    LogTableModel(const QStringList& fields, const QString& keyField, QObject* parent = nullptr);
    ~LogTableModel() override;

    // Follows the data source's dataset. Its close, open and fetches are taken in once the
    // event loop runs again, unless reload() came first: a re-read (close, open, fetch every
    // row) thus reaches the views as one update.
    void setDataSource(fb::TDataSource* source);
    // Shows cells held elsewhere (not owned; null shows none); reload() when they change.
    void setCells(const fb::GridCells* cells);
    // Reads the cells anew and updates the model by the lines' keys (see above). Returns
    // whether anything changed.
    bool reload();
    // Grows with every change to the lines or their cells, before it is announced: keys read
    // at another revision are stale.
    quint64 revision() const { return revision_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QString fieldName(int column) const { return fields_.value(column); }
    int columnOfField(const QString& fieldName) const { return int(fields_.indexOf(fieldName)); }
    // Where a cell sorts (a null for a line that went and a field that is not there).
    fb::CellKey cellKey(int row, int column) const;
    // The row of the dataset's current record, -1 when there is none.
    int currentRecordRow() const;
    // The moment in `field` of a row on the workstation's clock; invalid when null or not a
    // moment.
    QDateTime moment(int row, const QString& field) const;

private:
    struct Line {
        fb::ExactKey key;
        int source; // the line's row in cells_, -1 once it is gone
        size_t print;
    };

    void sourceChanged();
    void resolveColumns();
    int sourceColumn(int column) const;
    fb::ExactKey lineKey(int sourceRow) const;
    std::vector<Line> readLines() const;
    // Brings lines_ to `fresh` by removals, insertions and changes; false when only a reset
    // will do.
    bool applyChanges(const std::vector<Line>& fresh, bool& changed);

    QStringList fields_;
    QString keyField_;
    std::vector<int> fieldIndex_; // source column of each shown field, -1 when absent
    int keyIndex_ = -1;
    QPointer<fb::TDataSource> source_;
    QPointer<fb::TIBDataSet> dataSet_;
    std::unique_ptr<fb::DataSetCells> dataSetCells_;
    const fb::GridCells* cells_ = nullptr;
    bool reloadDue_ = false;
    quint64 revision_ = 0;
    std::vector<Line> lines_; // newest first
};

} // namespace monitor
