/*
 * Holds the shown log lines newest first, each with its key, its row in the cells and a
 * fingerprint of its shown fields, and maps every configured field to a cell column. A data set's
 * open, fetch and close each lead to one queued reload, which re-reads all lines and either turns
 * the difference into row removals, insertions and dataChanged signals or resets the model.
 * revision_ grows whenever rows move or change, so the proxy's cached sort keys go stale.
 */
#include "LogTableModel.h"

#include "monitor/core/LineChanges.h"

#include <QMetaObject>

#include <algorithm>

namespace monitor {

namespace {
// More separate runs of lines that came or went than this, and one reset is cheaper than
// announcing each run.
constexpr int kMostRuns = 64;

bool isNumber(fb::GridCells::Order order) {
    return order == fb::GridCells::Order::Exact || order == fb::GridCells::Order::Real;
}

std::vector<fb::ExactKey> keysOf(const auto& lines) {
    std::vector<fb::ExactKey> keys;
    keys.reserve(lines.size());
    for (const auto& line : lines)
        keys.push_back(line.key);
    return keys;
}
} // namespace

// Every field starts with no column (-1) until resolveColumns() runs in reload().
LogTableModel::LogTableModel(const QStringList& fields, const QString& keyField, QObject* parent)
    : QAbstractTableModel(parent), fields_(fields), keyField_(keyField),
      fieldIndex_(static_cast<size_t>(fields.size()), -1) {}

LogTableModel::~LogTableModel() = default;

void LogTableModel::setDataSource(fb::TDataSource* source) {
    if (dataSet_)
        disconnect(dataSet_, nullptr, this, nullptr);
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    dataSet_ = source ? source->DataSet : nullptr;
    // The model owns cells only while there is a data set; cells_ points at them.
    dataSetCells_ = dataSet_ ? std::make_unique<fb::DataSetCells>(*source) : nullptr;
    cells_ = dataSetCells_.get();
    if (dataSet_) {
        // Each of open, fetch and close ends in one queued reload (sourceChanged).
        connect(dataSet_, &fb::TIBDataSet::afterOpen, this, &LogTableModel::sourceChanged);
        connect(dataSet_, &fb::TIBDataSet::rowsFetched, this, &LogTableModel::sourceChanged);
        connect(dataSet_, &fb::TIBDataSet::afterClose, this, &LogTableModel::sourceChanged);
        // The cells are read through both: whichever goes first takes them along.
        const auto dropCells = [this] {
            // Reload then finds no cells and empties the model.
            dataSetCells_.reset();
            cells_ = nullptr;
            reload();
        };
        connect(dataSet_, &QObject::destroyed, this, dropCells);
        connect(source, &QObject::destroyed, this, dropCells);
    }
    reload();
}

void LogTableModel::setCells(const fb::GridCells* cells) {
    // Detaching any data set first drops its cells; the given cells are kept only as a pointer and
    // must outlive their use here.
    setDataSource(nullptr);
    cells_ = cells;
    reload();
}

void LogTableModel::sourceChanged() {
    // Signals before the queued reload runs post nothing more; a direct reload() meanwhile clears
    // reloadDue_, and the queued call then does nothing.
    if (reloadDue_)
        return;
    reloadDue_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (reloadDue_)
                reload();
        },
        Qt::QueuedConnection);
}

void LogTableModel::resolveColumns() {
    for (qsizetype i = 0; i < fields_.size(); ++i)
        fieldIndex_[static_cast<size_t>(i)] = cells_ ? cells_->columnIndex(fields_[i]) : -1;
    keyIndex_ = cells_ ? cells_->columnIndex(keyField_) : -1;
}

int LogTableModel::sourceColumn(int column) const {
    return column >= 0 && column < int(fieldIndex_.size()) ? fieldIndex_[static_cast<size_t>(column)] : -1;
}

fb::ExactKey LogTableModel::lineKey(int sourceRow) const {
    // Lines without a key column, or whose key is not exact, all read as 0 and tie with each
    // other.
    if (keyIndex_ < 0)
        return 0;
    const fb::CellKey key = cells_->key(sourceRow, keyIndex_);
    const fb::ExactKey* exact = std::get_if<fb::ExactKey>(&key);
    return exact ? *exact : 0;
}

std::vector<LogTableModel::Line> LogTableModel::readLines() const {
    const int count = cells_ ? cells_->rowCount() : 0;
    std::vector<Line> lines(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        Line& line = lines[static_cast<size_t>(row)];
        line.key = lineKey(row);
        line.source = row;
        // Only shown fields enter the fingerprint, so a change elsewhere in a record is not
        // announced.
        size_t print = 0;
        for (int column : fieldIndex_)
            if (column >= 0)
                print = qHashMulti(print, cells_->fingerprint(row, column));
        line.print = print;
    }
    // Newest first: as every refresh reads them, else reversed or sorted (the first open).
    const auto newer = [](const Line& a, const Line& b) { return a.key > b.key; };
    const auto older = [](const Line& a, const Line& b) { return a.key < b.key; };
    // Ascending keys are reversed in one pass: 1,2,3 become 3,2,1. All-equal keys count as sorted
    // both ways and stay; anything else unsorted is stable-sorted.
    if (std::is_sorted(lines.begin(), lines.end(), older) &&
        !std::is_sorted(lines.begin(), lines.end(), newer))
        std::reverse(lines.begin(), lines.end());
    else if (!std::is_sorted(lines.begin(), lines.end(), newer))
        std::stable_sort(lines.begin(), lines.end(), newer);
    return lines;
}

bool LogTableModel::reload() {
    reloadDue_ = false;
    // A reopened data set may bring other columns, so the cells take them in before fields are
    // resolved.
    if (dataSetCells_)
        dataSetCells_->refreshColumns();
    const std::vector<int> columnsBefore = fieldIndex_;
    const int keyBefore = keyIndex_;
    resolveColumns();
    std::vector<Line> fresh = readLines();
    bool changed = false;
    // A changed field or key mapping resets without diffing; the revision bump tells the proxy its
    // sort keys are stale.
    if (columnsBefore != fieldIndex_ || keyBefore != keyIndex_ || !applyChanges(fresh, changed)) {
        beginResetModel();
        lines_ = std::move(fresh);
        ++revision_;
        endResetModel();
        return true;
    }
    // True when anything shown changed; a reset always counts.
    return changed;
}

bool LogTableModel::applyChanges(const std::vector<Line>& fresh, bool& changed) {
    const std::vector<fb::ExactKey> shownKeys = keysOf(lines_), freshKeys = keysOf(fresh);
    const std::optional<LineChanges> changes = lineChanges(shownKeys, freshKeys, kMostRuns);
    if (!changes)
        return false;
    // The lines that stay read their values from the new cells from now on; those that went
    // read as empty until they are removed.
    bool moved = false;
    // Stayed lines point at their new cell rows and gone ones at -1; any changed pointer bumps the
    // revision, since the proxy's keys are read through them.
    for (size_t k = 0; k < lines_.size(); ++k) {
        const int at = changes->stayedAt[k];
        const int source = at >= 0 ? fresh[static_cast<size_t>(at)].source : -1;
        moved = moved || source != lines_[k].source;
        lines_[k].source = source;
    }
    revision_ += moved ? 1 : 0;
    // Runs go bottom-up so removing one leaves the rows of the runs above it unchanged.
    for (auto run = changes->gone.rbegin(); run != changes->gone.rend(); ++run) {
        beginRemoveRows({}, run->first, run->last);
        lines_.erase(lines_.begin() + run->first, lines_.begin() + run->last + 1);
        ++revision_;
        endRemoveRows();
        changed = true;
    }
    // Runs go top-down in the read lines' numbering, as everything above run.first already matches
    // `fresh`. Shown 9,8,5, read 10,9,5: removing row 1 gives 9,5, inserting row 0 gives 10,9,5.
    for (const LineChanges::Run& run : changes->came) {
        beginInsertRows({}, run.first, run.last);
        lines_.insert(lines_.begin() + run.first, fresh.begin() + run.first, fresh.begin() + run.last + 1);
        ++revision_;
        endInsertRows();
        changed = true;
    }
    // Now line for line as `fresh`: announce the lines whose values changed.
    const int lastColumn = columnCount() - 1;
    // Adjacent changed rows share one dataChanged over every column: rows 2 and 3 changed give one
    // signal for 2..3.
    for (size_t k = 0; k < fresh.size();) {
        if (lines_[k].print == fresh[k].print) {
            ++k;
            continue;
        }
        size_t end = k;
        for (; end < fresh.size() && lines_[end].print != fresh[end].print; ++end)
            lines_[end].print = fresh[end].print;
        ++revision_;
        emit dataChanged(index(int(k), 0), index(int(end) - 1, lastColumn));
        changed = true;
        k = end;
    }
    // True even when `changed` stays false: the changes applied, with nothing to announce.
    return true;
}

int LogTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

int LogTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fields_.size());
}

fb::CellKey LogTableModel::cellKey(int row, int column) const {
    const int field = sourceColumn(column);
    if (!cells_ || field < 0 || row < 0 || row >= int(lines_.size()))
        return {};
    const int source = lines_[static_cast<size_t>(row)].source;
    // A line that went has source -1 until removed, so it reads as an empty key.
    if (source < 0 || source >= cells_->rowCount())
        return {};
    return cells_->key(source, field);
}

int LogTableModel::currentRecordRow() const {
    const int source = cells_ ? cells_->currentRow() : -1;
    // With no cells, source is -1 and this returns before cells_ is read.
    if (source < 0 || source >= cells_->rowCount())
        return -1;
    const fb::ExactKey wanted = lineKey(source);
    // Lines are in descending key order, so lower_bound finds the first line whose key is not
    // above `wanted`; equal keys are then scanned for the same source row.
    const auto found = std::lower_bound(lines_.begin(), lines_.end(), wanted,
                                        [](const Line& line, fb::ExactKey k) { return line.key > k; });
    for (auto at = found; at != lines_.end() && at->key == wanted; ++at)
        if (at->source == source)
            return int(at - lines_.begin());
    return -1;
}

QDateTime LogTableModel::moment(int row, const QString& field) const {
    const fb::CellKey key = cellKey(row, columnOfField(field));
    const QDateTime* at = std::get_if<QDateTime>(&key);
    // A cell holding no moment, or a field not shown, gives an invalid QDateTime.
    if (!at)
        return {};
    // A moment without a zone was written on the workstation's clock.
    return at->timeSpec() == Qt::UTC ? QDateTime(at->date(), at->time()) : *at;
}

QVariant LogTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !cells_ || index.row() >= int(lines_.size()))
        return {};
    const int column = sourceColumn(index.column());
    const int row = lines_[static_cast<size_t>(index.row())].source;
    if (column < 0)
        return {};
    // Alignment is answered before the null check, so empty cells and lines awaiting removal still
    // align with their column.
    if (role == Qt::TextAlignmentRole) {
        // Tall rows (wrapped messages) read from their first line.
        const Qt::Alignment horizontal = isNumber(cells_->order(column)) ? Qt::AlignRight : Qt::AlignLeft;
        return QVariant::fromValue(horizontal | Qt::AlignTop);
    }
    if (row < 0 || row >= cells_->rowCount() || cells_->isNull(row, column))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cells_->text(row, column);
    case ShortFormsRole: {
        // A date with a time of day: without the year, then the time of day alone.
        if (cells_->order(column) != fb::GridCells::Order::Moment)
            return {};
        const fb::CellKey key = cells_->key(row, column);
        const QDateTime* at = std::get_if<QDateTime>(&key);
        // A time-only value carries timeOfDayDate(), and text without a space has no date and time
        // to split, so neither has shorter forms.
        if (!at || at->date() == fb::GridCells::timeOfDayDate() ||
            !cells_->text(row, column).contains(QLatin1Char(' ')))
            return {};
        // For example 05.03 14:07:09, then 14:07:09.
        return QStringList{at->toString(QStringLiteral("dd.MM hh:mm:ss")),
                           at->toString(QStringLiteral("hh:mm:ss"))};
    }
    default:
        return {};
    }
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

} // namespace monitor
