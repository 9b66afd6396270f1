#pragma once

#include "monitor/core/LogTableModel.h"

#include <QSortFilterProxyModel>

namespace monitor {

// The grid's sort and filter over the log's lines (LogTableModel): sorted by the values of
// LogTableModel::SortRole (numbers as numbers, moments by their time, text case-insensitively,
// nulls first; ties keep the newest first), and filtered by a text that a field contains.
// Both stay in force as lines come and go.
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
    LogTableModel* lines_;
    int filterColumn_ = -1;
    QString filterText_;
};

} // namespace monitor
