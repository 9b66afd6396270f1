#pragma once

#include "monitor/core/LogTableModel.h"
#include "monitor/core/SortKeys.h"

#include <QSortFilterProxyModel>

#include <optional>

namespace monitor {

// The grid's sort and filter over the log's lines (LogTableModel): sorted by the cells' keys
// (SortKeys: numbers by every digit, moments by their instant, text case-insensitively, nulls
// first), read once per column and reload; ties keep the newest first. Filtered by a text that
// a field contains. Both stay in force as lines come and go.
class LogProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit LogProxyModel(LogTableModel* lines, QObject* parent = nullptr);

    LogTableModel* lines() const { return lines_; }
    // Rows whose text in `field` contains `text` (case-insensitive); empty shows all.
    void setFilter(const QString& field, const QString& text);
    const QString& filterText() const { return filterText_; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    const SortKeys& keysOf(int column) const;

    LogTableModel* lines_;
    int filterColumn_ = -1;
    QString filterText_;
    struct ReadKeys {
        int column;
        quint64 revision;
        SortKeys keys;
    };
    mutable std::optional<ReadKeys> keys_;
};

} // namespace monitor
