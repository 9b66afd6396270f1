#pragma once

#include "data/components/IBComponents.h"
#include "monitor/core/DataSetRows.h"
#include "monitor/core/LogRows.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

namespace monitor {

// The log grid's rows: a read-only table over rows that the data layer already holds. Values
// are decoded only when a cell is asked for. The grid's own sort and filter live here as a
// map from shown rows to source rows, rebuilt once per reload; when the rows already arrive
// in the wanted order (or exactly reversed) no map is built at all.
class LogTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        // A moment's shorter forms, longest first ("dd.MM hh:mm:ss", "hh:mm:ss"), for a cell
        // too narrow for the whole date and time; none for other columns.
        ShortFormsRole = Qt::UserRole + 1,
    };

    // `fields`: the fields shown, left to right; each header shows its field's name.
    // `keyField`: the field that identifies a row.
    LogTableModel(const QStringList& fields, const QString& keyField, QObject* parent = nullptr);
    ~LogTableModel() override;

    // Follows the data source's dataset: reloads on open, on fetched rows and on close.
    void setDataSource(fb::TDataSource* source);
    // Shows rows held elsewhere (not owned; null shows none); reload() when they change.
    void setRows(const LogRows* rows);
    // Reads the rows anew: one reset of the model.
    void reload();

    // While a hold lives, the dataset's close, open and fetches do not reload the model; the
    // last hold to go reloads it once. A refresh thus reaches the view as one update.
    class ReloadHold {
    public:
        explicit ReloadHold(LogTableModel& model) : model_(model) { ++model_.holds_; }
        ~ReloadHold();
        ReloadHold(const ReloadHold&) = delete;
        ReloadHold& operator=(const ReloadHold&) = delete;

    private:
        LogTableModel& model_;
    };

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }
    // Rows whose text in `filterField` contains `text` (case-insensitive); empty shows all.
    void setFilter(const QString& filterField, const QString& text);
    const QString& filterText() const { return filterText_; }
    // All rows, shown or filtered out.
    int totalRowCount() const { return total_; }

    // Source row shown at `row`, and back (-1 when not shown).
    int dataSetRow(int row) const;
    int rowOfDataSetRow(int dataSetRow) const;
    // The shown row of the current record, -1 when there is none or it is filtered out.
    int currentRecordRow() const;
    QString fieldName(int column) const { return fields_.value(column); }

    // The key of a shown row (0 when there is none), and the shown row of a key (-1 when
    // not shown). Sorted by the key, as by default, finding a row costs a binary search.
    qint64 key(int row) const;
    int rowOfKey(qint64 key) const;
    // The shown row of each of `keys` (-1 where not shown), in their order: a binary search
    // each when sorted by the key, else one pass over the shown rows for all of them, so that
    // many keys (a whole selection) never cost a pass each.
    std::vector<int> rowsOfKeys(const QList<qint64>& keys) const;

    // The newest line, shown or not: the source row with the greatest key, -1 when there are
    // none. The rows come in their keys' order (newest first from the refresh's statement,
    // oldest first as first opened), so it is the first or the last one: O(1).
    int newestDataSetRow() const;
    qint64 dataSetKey(int dataSetRow) const;
    // How many lines, shown or not, have a key greater than `key`: a binary search over the
    // rows in their keys' order.
    int linesNewerThan(qint64 key) const;
    // The moment in `field` of a source row; invalid when null or not a moment.
    QDateTime moment(int dataSetRow, const QString& field) const;

    // Every source row, filtered out or not, in the order of the current sort.
    std::vector<int> allRowsInOrder() const;
    // The texts of source rows in the order given, as rowsText() gives them.
    QString dataSetRowsText(const std::vector<int>& dataSetRows, const QList<int>& columns) const;

    // The shown texts of `rows` in the order given: cells of `columns` separated by tabs,
    // one line per row, line breaks and tabs inside a cell turned to spaces.
    QString rowsText(const QList<int>& rows, const QList<int>& columns) const;

signals:
    // The rows were read anew (not re-sorted or re-filtered by the user).
    void reloaded();

private:
    enum class Order { Same, Reversed, Mapped };

    void sourceChanged();
    void rebuild();
    void resolveColumns();
    int sourceColumn(int column) const;

    QStringList fields_;
    QString keyField_;
    std::vector<int> fieldIndex_; // source column of each shown field, -1 when absent
    int keyIndex_ = -1;
    QPointer<fb::TDataSource> source_;
    QPointer<fb::TIBDataSet> dataSet_;
    std::unique_ptr<DataSetRows> dataSetRows_;
    const LogRows* rows_ = nullptr;
    int holds_ = 0;
    bool reloadPending_ = false;

    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QString filterField_;
    QString filterText_;

    Order order_ = Order::Same;
    std::vector<int> map_; // shown row -> source row when order_ is Mapped
    int shown_ = 0;
    int total_ = 0;
};

} // namespace monitor
