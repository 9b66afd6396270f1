#include "LogTableModel.h"

#include "app/core/TsvText.h"
#include "monitor/core/SortKeys.h"

#include <QHash>

#include <algorithm>
#include <numeric>

namespace monitor {

LogTableModel::LogTableModel(const QStringList& fields, const QString& keyField, QObject* parent)
    : QAbstractTableModel(parent), fields_(fields), keyField_(keyField),
      fieldIndex_(static_cast<size_t>(fields.size()), -1) {}

LogTableModel::~LogTableModel() = default;

LogTableModel::ReloadHold::~ReloadHold() {
    if (--model_.holds_ == 0 && model_.reloadPending_)
        model_.reload();
}

void LogTableModel::setDataSource(fb::TDataSource* source) {
    if (dataSet_)
        disconnect(dataSet_, nullptr, this, nullptr);
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    dataSet_ = source ? source->DataSet : nullptr;
    dataSetRows_ = dataSet_ ? std::make_unique<DataSetRows>(*source) : nullptr;
    rows_ = dataSetRows_.get();
    if (dataSet_) {
        connect(dataSet_, &fb::TIBDataSet::afterOpen, this, &LogTableModel::sourceChanged);
        connect(dataSet_, &fb::TIBDataSet::rowsFetched, this, &LogTableModel::sourceChanged);
        connect(dataSet_, &fb::TIBDataSet::afterClose, this, &LogTableModel::sourceChanged);
        // The rows are read through both: whichever goes first takes them along.
        const auto dropRows = [this] {
            dataSetRows_.reset();
            rows_ = nullptr;
            reload();
        };
        connect(dataSet_, &QObject::destroyed, this, dropRows);
        connect(source, &QObject::destroyed, this, dropRows);
    }
    reload();
}

void LogTableModel::setRows(const LogRows* rows) {
    setDataSource(nullptr);
    rows_ = rows;
    reload();
}

void LogTableModel::sourceChanged() {
    if (holds_ > 0)
        reloadPending_ = true;
    else
        reload();
}

void LogTableModel::reload() {
    reloadPending_ = false;
    beginResetModel();
    if (dataSetRows_)
        dataSetRows_->refreshColumns();
    resolveColumns();
    rebuild();
    endResetModel();
    emit reloaded();
}

void LogTableModel::resolveColumns() {
    for (qsizetype i = 0; i < fields_.size(); ++i)
        fieldIndex_[static_cast<size_t>(i)] = rows_ ? rows_->columnIndex(fields_[i]) : -1;
    keyIndex_ = rows_ ? rows_->columnIndex(keyField_) : -1;
}

int LogTableModel::sourceColumn(int column) const {
    return column >= 0 && column < int(fieldIndex_.size()) ? fieldIndex_[static_cast<size_t>(column)] : -1;
}

void LogTableModel::rebuild() {
    map_.clear();
    order_ = Order::Same;
    total_ = rows_ ? rows_->rowCount() : 0;
    shown_ = total_;
    if (total_ == 0)
        return;

    const int filterColumn = filterText_.isEmpty() ? -1 : rows_->columnIndex(filterField_);
    const bool filtering = filterColumn >= 0;
    if (filtering) {
        map_.reserve(static_cast<size_t>(total_));
        for (int row = 0; row < total_; ++row)
            if (rows_->text(row, filterColumn).contains(filterText_, Qt::CaseInsensitive))
                map_.push_back(row);
        order_ = Order::Mapped;
        shown_ = static_cast<int>(map_.size());
    }

    const int sortField = sourceColumn(sortColumn_);
    if (sortField < 0 || shown_ < 2)
        return;
    const SortKeys keys(*rows_, sortField);
    const int direction = sortOrder_ == Qt::AscendingOrder ? 1 : -1;
    auto rowAt = [&](int i) { return filtering ? map_[static_cast<size_t>(i)] : i; };

    // The usual case costs one pass: the rows already come in the wanted order, or in
    // exactly the opposite one.
    bool same = true, reversed = true;
    for (int i = 1; i < shown_ && (same || reversed); ++i) {
        const int c = direction * keys.compare(rowAt(i - 1), rowAt(i));
        same = same && c <= 0;
        reversed = reversed && c > 0;
    }
    if (same)
        return;
    if (reversed) {
        if (filtering)
            std::reverse(map_.begin(), map_.end());
        else
            order_ = Order::Reversed;
        return;
    }
    if (!filtering) {
        map_.resize(static_cast<size_t>(total_));
        std::iota(map_.begin(), map_.end(), 0);
        order_ = Order::Mapped;
    }
    // Stable, so ties keep the order in which the rows came.
    std::stable_sort(map_.begin(), map_.end(),
                     [&](int a, int b) { return direction * keys.compare(a, b) < 0; });
}

int LogTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shown_;
}

int LogTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fields_.size());
}

int LogTableModel::dataSetRow(int row) const {
    if (row < 0 || row >= shown_)
        return -1;
    switch (order_) {
    case Order::Same:
        return row;
    case Order::Reversed:
        return total_ - 1 - row;
    case Order::Mapped:
        return map_[static_cast<size_t>(row)];
    }
    return -1;
}

int LogTableModel::rowOfDataSetRow(int dataSetRow) const {
    if (dataSetRow < 0 || dataSetRow >= total_)
        return -1;
    switch (order_) {
    case Order::Same:
        return dataSetRow;
    case Order::Reversed:
        return total_ - 1 - dataSetRow;
    case Order::Mapped: {
        const auto found = std::find(map_.begin(), map_.end(), dataSetRow);
        return found == map_.end() ? -1 : static_cast<int>(found - map_.begin());
    }
    }
    return -1;
}

int LogTableModel::currentRecordRow() const {
    return rows_ ? rowOfDataSetRow(rows_->currentRow()) : -1;
}

qint64 LogTableModel::key(int row) const {
    const int source = dataSetRow(row);
    return source >= 0 && keyIndex_ >= 0 ? rows_->number(source, keyIndex_) : 0;
}

int LogTableModel::rowOfKey(qint64 wanted) const {
    if (keyIndex_ < 0 || shown_ == 0)
        return -1;
    if (sourceColumn(sortColumn_) == keyIndex_) {
        const bool ascending = sortOrder_ == Qt::AscendingOrder;
        int low = 0, high = shown_ - 1;
        while (low <= high) {
            const int middle = low + (high - low) / 2;
            const qint64 found = key(middle);
            if (found == wanted && !rows_->isNull(dataSetRow(middle), keyIndex_))
                return middle;
            if ((found < wanted) == ascending)
                low = middle + 1;
            else
                high = middle - 1;
        }
        return -1;
    }
    for (int row = 0; row < shown_; ++row)
        if (key(row) == wanted)
            return row;
    return -1;
}

std::vector<int> LogTableModel::rowsOfKeys(const QList<qint64>& keys) const {
    std::vector<int> rows(static_cast<size_t>(keys.size()), -1);
    if (keyIndex_ < 0 || shown_ == 0 || keys.isEmpty())
        return rows;
    if (keys.size() == 1 || sourceColumn(sortColumn_) == keyIndex_) {
        for (qsizetype i = 0; i < keys.size(); ++i)
            rows[static_cast<size_t>(i)] = rowOfKey(keys[i]);
        return rows;
    }
    QHash<qint64, QList<qsizetype>> wanted; // key -> its places in `keys`
    wanted.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i)
        wanted[keys[i]].append(i);
    qsizetype left = wanted.size();
    for (int row = 0; row < shown_ && left > 0; ++row) {
        const auto found = wanted.constFind(key(row));
        if (found == wanted.cend() || rows[static_cast<size_t>(found->first())] >= 0)
            continue; // the first row of a key, as rowOfKey finds it
        for (qsizetype place : *found)
            rows[static_cast<size_t>(place)] = row;
        --left;
    }
    return rows;
}

QVariant LogTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !rows_)
        return {};
    const int column = sourceColumn(index.column());
    if (column < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const int row = dataSetRow(index.row());
        if (row < 0 || row >= rows_->rowCount() || rows_->isNull(row, column))
            return {};
        return rows_->text(row, column);
    }
    case Qt::TextAlignmentRole: {
        // Tall rows (wrapped messages) read from their first line.
        const Qt::Alignment horizontal =
            rows_->kind(column) == LogRows::Kind::Integer ? Qt::AlignRight : Qt::AlignLeft;
        return QVariant::fromValue(horizontal | Qt::AlignTop);
    }
    case ShortFormsRole: {
        // "dd.MM.yyyy hh:mm:ss": without the year, then the time of day alone.
        const int row = dataSetRow(index.row());
        if (rows_->kind(column) != LogRows::Kind::Temporal || row < 0 || rows_->isNull(row, column))
            return {};
        const QString full = rows_->text(row, column);
        const qsizetype space = full.indexOf(QLatin1Char(' '));
        if (space != 10)
            return {};
        const QString time = full.mid(space + 1);
        return QStringList{full.left(5) + QLatin1Char(' ') + time, time};
    }
    default:
        return {};
    }
}

QString LogTableModel::rowsText(const QList<int>& rows, const QList<int>& columns) const {
    std::vector<int> dataSetRows;
    dataSetRows.reserve(static_cast<size_t>(rows.size()));
    for (int row : rows)
        dataSetRows.push_back(dataSetRow(row));
    return dataSetRowsText(dataSetRows, columns);
}

QString LogTableModel::dataSetRowsText(const std::vector<int>& dataSetRows, const QList<int>& columns) const {
    QString text;
    for (int row : dataSetRows) {
        QStringList cells;
        for (int column : columns) {
            const int field = sourceColumn(column);
            cells << (rows_ && row >= 0 && row < total_ && field >= 0 && !rows_->isNull(row, field)
                          ? rows_->text(row, field)
                          : QString());
        }
        text += app::TsvText::line(cells);
    }
    return text;
}

std::vector<int> LogTableModel::allRowsInOrder() const {
    std::vector<int> rows(static_cast<size_t>(total_));
    std::iota(rows.begin(), rows.end(), 0);
    const int sortField = sourceColumn(sortColumn_);
    if (sortField < 0 || total_ < 2)
        return rows;
    const SortKeys keys(*rows_, sortField);
    const int direction = sortOrder_ == Qt::AscendingOrder ? 1 : -1;
    std::stable_sort(rows.begin(), rows.end(),
                     [&](int a, int b) { return direction * keys.compare(a, b) < 0; });
    return rows;
}

qint64 LogTableModel::dataSetKey(int dataSetRow) const {
    return rows_ && keyIndex_ >= 0 && dataSetRow >= 0 && dataSetRow < total_
               ? rows_->number(dataSetRow, keyIndex_)
               : 0;
}

int LogTableModel::newestDataSetRow() const {
    if (total_ == 0 || keyIndex_ < 0)
        return -1;
    return dataSetKey(0) >= dataSetKey(total_ - 1) ? 0 : total_ - 1;
}

int LogTableModel::linesNewerThan(qint64 wanted) const {
    if (total_ == 0 || keyIndex_ < 0)
        return 0;
    const bool newestFirst = dataSetKey(0) >= dataSetKey(total_ - 1);
    // The first row (in the rows' own order) on the other side of `wanted`.
    int low = 0, high = total_;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if ((dataSetKey(middle) > wanted) == newestFirst)
            low = middle + 1;
        else
            high = middle;
    }
    return newestFirst ? low : total_ - low;
}

QDateTime LogTableModel::moment(int dataSetRow, const QString& field) const {
    if (!rows_ || dataSetRow < 0 || dataSetRow >= total_)
        return {};
    const int column = rows_->columnIndex(field);
    if (column < 0 || rows_->kind(column) != LogRows::Kind::Temporal || rows_->isNull(dataSetRow, column))
        return {};
    const qint64 ms = rows_->number(dataSetRow, column);
    constexpr qint64 kDay = 86'400'000;
    return QDateTime(QDate::fromJulianDay(ms / kDay), QTime::fromMSecsSinceStartOfDay(int(ms % kDay)));
}

QVariant LogTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The name is the tooltip too: a narrow column's header shows it cut short.
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::ToolTipRole) &&
        section >= 0 && section < fields_.size())
        return fields_[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags LogTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void LogTableModel::sort(int column, Qt::SortOrder order) {
    if (column == sortColumn_ && order == sortOrder_)
        return;
    beginResetModel();
    sortColumn_ = column;
    sortOrder_ = order;
    rebuild();
    endResetModel();
}

void LogTableModel::setFilter(const QString& filterField, const QString& text) {
    if (filterField == filterField_ && text == filterText_)
        return;
    beginResetModel();
    filterField_ = filterField;
    filterText_ = text;
    rebuild();
    endResetModel();
}

} // namespace monitor
