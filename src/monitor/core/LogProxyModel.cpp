#include "LogProxyModel.h"

namespace monitor {

LogProxyModel::LogProxyModel(LogTableModel* lines, QObject* parent)
    : QSortFilterProxyModel(parent), lines_(lines) {
    setSourceModel(lines);
    setSortRole(LogTableModel::SortRole);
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
    if (filterText_.isEmpty() || filterColumn_ < 0)
        return true;
    return lines_->index(sourceRow, filterColumn_, sourceParent)
        .data()
        .toString()
        .contains(filterText_, Qt::CaseInsensitive);
}

bool LogProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    // The values SortRole gives, from keys the model reads once per reload.
    return lines_->compare(left.row(), right.row(), left.column()) < 0;
}

} // namespace monitor
