#pragma once

#include "data/components/IBComponents.h"
#include "monitor/core/DataSetRows.h"
#include "monitor/core/LogRows.h"
#include "monitor/core/SortKeys.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace monitor {

// The log's lines as a read-only table, newest first (by the key field), over rows that the
// data layer already holds; values are decoded only when a cell is asked for. The grid's
// sort and filter are a proxy's (LogProxyModel).
//
// Reading the rows again (reload()) compares them with the lines shown by their keys: lines
// that came are inserted, lines that went are removed, lines whose values changed are
// announced as changed. Only a log emptied or written anew as a whole resets the model.
// Qt's persistent indexes (the view's current row, selection and anchor) thus stay on their
// lines, and a read that brings nothing new tells the views nothing.
class LogTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        // A moment's shorter forms, longest first ("dd.MM hh:mm:ss", "hh:mm:ss"), for a cell
        // too narrow for the whole date and time; none for other columns.
        ShortFormsRole = Qt::UserRole + 1,
        // The value to sort by: a number as a number, a moment as a QDateTime, text as text
        // (also a value that could not be read as its column's kind); null for a null.
        SortRole,
    };

    // `fields`: the fields shown, left to right; each header shows its field's name.
    // `keyField`: the field that identifies a line and grows with every new one.
    LogTableModel(const QStringList& fields, const QString& keyField, QObject* parent = nullptr);
    ~LogTableModel() override;

    // Follows the data source's dataset. Its close, open and fetches are taken in once the
    // event loop runs again, unless reload() came first: a re-read (close, open, fetch every
    // row) thus reaches the views as one update.
    void setDataSource(fb::TDataSource* source);
    // Shows rows held elsewhere (not owned; null shows none); reload() when they change.
    void setRows(const LogRows* rows);
    // Reads the rows anew and updates the model by the lines' keys (see above). Returns
    // whether anything changed.
    bool reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QString fieldName(int column) const { return fields_.value(column); }
    int columnOfField(const QString& fieldName) const { return int(fields_.indexOf(fieldName)); }
    // The key of a row (0 when there is none).
    qint64 key(int row) const;
    // The row of the dataset's current record, -1 when there is none.
    int currentRecordRow() const;
    // How many lines have a key greater than `key` (row 0 is the newest line).
    int linesNewerThan(qint64 key) const;
    // The moment in `field` of a row; invalid when null or not a moment.
    QDateTime moment(int row, const QString& field) const;

    // < 0, 0, > 0 as row `a` sorts before, with or after row `b` by `column`, ascending, from
    // keys read once per reload: as SortRole orders them, but exact numbers by every digit and
    // zoned moments by their instant.
    int compare(int a, int b, int column) const;
    // Every row sorted by `column` (-1: as they are), ties in their own order.
    std::vector<int> rowsSortedBy(int column, Qt::SortOrder order) const;
    // The shown texts of `rows` in the order given: cells of `columns` separated by tabs,
    // one line per row, line breaks and tabs inside a cell turned to spaces.
    QString rowsText(const std::vector<int>& rows, const QList<int>& columns) const;

private:
    QVariant sortValue(int row, int column) const;

    struct Line {
        qint64 key;
        int source; // the line's row in rows_, -1 once it is gone
        size_t print;
    };

    void sourceChanged();
    void resolveColumns();
    int sourceColumn(int column) const;
    std::vector<Line> readLines() const;
    // Brings lines_ to `fresh` by removals, insertions and changes; false when only a reset
    // will do.
    bool applyDifference(std::vector<Line>& fresh, bool& changed);
    void reset(std::vector<Line>&& fresh);

    QStringList fields_;
    QString keyField_;
    std::vector<int> fieldIndex_; // source column of each shown field, -1 when absent
    int keyIndex_ = -1;
    QPointer<fb::TDataSource> source_;
    QPointer<fb::TIBDataSet> dataSet_;
    std::unique_ptr<DataSetRows> dataSetRows_;
    const LogRows* rows_ = nullptr;
    bool reloadDue_ = false;
    std::vector<Line> lines_; // newest first
    mutable std::optional<SortKeys> sortKeys_;
};

} // namespace monitor
