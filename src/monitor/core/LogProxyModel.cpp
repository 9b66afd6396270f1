/*
 * Sorts and filters LogTableModel's rows: the filter tests one column's display text, and sorting
 * compares cached SortKeys for one column, rebuilt whenever the column or the model's revision
 * changes.
 */
#include "LogProxyModel.h"

namespace monitor {

LogProxyModel::LogProxyModel(LogTableModel* lines, QObject* parent)
    : QSortFilterProxyModel(parent), lines_(lines) {
    setSourceModel(lines);
    // Dynamic, so rows inserted or changed in the source are placed and filtered without a new
    // sort call.
    setDynamicSortFilter(true);
}

void LogProxyModel::setFilter(const QString& field, const QString& text) {
    const int column = lines_->columnOfField(field);
    if (column == filterColumn_ && text == filterText_)
        return;
    filterColumn_ = column;
    filterText_ = text;
    invalidateFilter();
}

bool LogProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    // An empty text, or a field the lines lack (column -1), lets every row through.
    if (filterText_.isEmpty() || filterColumn_ < 0)
        return true;
    return lines_->index(sourceRow, filterColumn_, sourceParent)
        .data()
        .toString()
        .contains(filterText_, Qt::CaseInsensitive);
}

const SortKeys& LogProxyModel::keysOf(int column) const {
    // A reload changes the lines before it tells anyone: its revision tells these keys stale.
    if (!keys_ || keys_->column != column || keys_->revision != lines_->revision())
        keys_.emplace(column, lines_->revision(),
                      SortKeys(lines_->rowCount(), [&](int row) { return lines_->cellKey(row, column); }));
    return keys_->keys;
}

bool LogProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    return keysOf(left.column()).compare(left.row(), right.row()) < 0;
}

} // namespace monitor
