#include "LogTableModel.h"

#include "app/core/TsvText.h"

#include <QMetaObject>

#include <algorithm>
#include <numeric>

namespace monitor {

namespace {
// More separate runs of lines that came or went than this, and one reset is cheaper than
// announcing each run.
constexpr int kMostRuns = 64;
constexpr qint64 kDayMs = 86'400'000;

QDateTime momentOf(qint64 ms) {
    return QDateTime(QDate::fromJulianDay(ms / kDayMs), QTime::fromMSecsSinceStartOfDay(int(ms % kDayMs)));
}

bool isNumber(LogRows::Kind kind) {
    return kind == LogRows::Kind::Integer || kind == LogRows::Kind::Real;
}
} // namespace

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
        fieldIndex_[static_cast<size_t>(i)] = rows_ ? rows_->columnIndex(fields_[i]) : -1;
    keyIndex_ = rows_ ? rows_->columnIndex(keyField_) : -1;
}

int LogTableModel::sourceColumn(int column) const {
    return column >= 0 && column < int(fieldIndex_.size()) ? fieldIndex_[static_cast<size_t>(column)] : -1;
}

std::vector<LogTableModel::Line> LogTableModel::readLines() const {
    const int count = rows_ ? rows_->rowCount() : 0;
    std::vector<Line> lines(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        Line& line = lines[static_cast<size_t>(row)];
        line.key = keyIndex_ >= 0 ? rows_->number(row, keyIndex_).value_or(0) : 0;
        line.source = row;
        size_t print = 0;
        for (int column : fieldIndex_)
            if (column >= 0)
                print = qHashMulti(print, rows_->fingerprint(row, column));
        line.print = print;
    }
    // Newest first: as every refresh reads them, else reversed or sorted (the first open).
    const auto newer = [](const Line& a, const Line& b) { return a.key > b.key; };
    const auto older = [](const Line& a, const Line& b) { return a.key < b.key; };
    if (std::is_sorted(lines.begin(), lines.end(), older) &&
        !std::is_sorted(lines.begin(), lines.end(), newer))
        std::reverse(lines.begin(), lines.end());
    else if (!std::is_sorted(lines.begin(), lines.end(), newer))
        std::stable_sort(lines.begin(), lines.end(), newer);
    return lines;
}

bool LogTableModel::reload() {
    reloadDue_ = false;
    sortKeys_.reset();
    if (dataSetRows_)
        dataSetRows_->refreshColumns();
    const std::vector<int> columnsBefore = fieldIndex_;
    const int keyBefore = keyIndex_;
    resolveColumns();
    std::vector<Line> fresh = readLines();
    bool changed = false;
    if (columnsBefore != fieldIndex_ || keyBefore != keyIndex_ || !applyDifference(fresh, changed)) {
        reset(std::move(fresh));
        return true;
    }
    return changed;
}

void LogTableModel::reset(std::vector<Line>&& fresh) {
    beginResetModel();
    lines_ = std::move(fresh);
    endResetModel();
}

bool LogTableModel::applyDifference(std::vector<Line>& fresh, bool& changed) {
    if (lines_.empty() && fresh.empty())
        return true;
    if (lines_.empty() || fresh.empty())
        return false; // the first lines, or the log emptied
    for (size_t j = 1; j < fresh.size(); ++j)
        if (fresh[j - 1].key <= fresh[j].key)
            return false; // keys that do not tell the lines apart
    // Both newest first: one merge pass pairs the lines that stayed.
    std::vector<char> came(fresh.size(), 1);
    std::vector<int> freshOf(lines_.size(), -1);
    size_t i = 0, j = 0, common = 0;
    int runs = 0;
    bool inGone = false, inCame = false;
    while (i < lines_.size() || j < fresh.size()) {
        if (j == fresh.size() || (i < lines_.size() && lines_[i].key > fresh[j].key)) {
            runs += inGone ? 0 : 1;
            inGone = true;
            inCame = false;
            ++i;
        } else if (i == lines_.size() || fresh[j].key > lines_[i].key) {
            runs += inCame ? 0 : 1;
            inCame = true;
            inGone = false;
            ++j;
        } else {
            freshOf[i] = int(j);
            came[j] = 0;
            ++common;
            inGone = inCame = false;
            ++i;
            ++j;
        }
    }
    if (common == 0 || runs > kMostRuns)
        return false; // written anew as a whole

    // The lines that stay read their values from the new rows from now on; those that went
    // read as empty until they are removed.
    for (size_t k = 0; k < lines_.size(); ++k)
        lines_[k].source = freshOf[k] >= 0 ? fresh[static_cast<size_t>(freshOf[k])].source : -1;

    for (int last = int(lines_.size()) - 1; last >= 0;) {
        if (freshOf[static_cast<size_t>(last)] >= 0) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && freshOf[static_cast<size_t>(first - 1)] < 0)
            --first;
        beginRemoveRows({}, first, last);
        lines_.erase(lines_.begin() + first, lines_.begin() + last + 1);
        endRemoveRows();
        changed = true;
        last = first - 1;
    }
    for (size_t k = 0; k < fresh.size();) {
        if (!came[k]) {
            ++k;
            continue;
        }
        size_t end = k;
        while (end < fresh.size() && came[end])
            ++end;
        beginInsertRows({}, int(k), int(end) - 1);
        lines_.insert(lines_.begin() + qsizetype(k), fresh.begin() + qsizetype(k),
                      fresh.begin() + qsizetype(end));
        endInsertRows();
        changed = true;
        k = end;
    }
    // Now line for line as `fresh`: announce the lines whose values changed.
    const int lastColumn = columnCount() - 1;
    for (size_t k = 0; k < fresh.size();) {
        if (lines_[k].print == fresh[k].print) {
            ++k;
            continue;
        }
        size_t end = k;
        for (; end < fresh.size() && lines_[end].print != fresh[end].print; ++end)
            lines_[end].print = fresh[end].print;
        emit dataChanged(index(int(k), 0), index(int(end) - 1, lastColumn));
        changed = true;
        k = end;
    }
    return true;
}

int LogTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

int LogTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fields_.size());
}

qint64 LogTableModel::key(int row) const {
    return row >= 0 && row < int(lines_.size()) ? lines_[static_cast<size_t>(row)].key : 0;
}

int LogTableModel::currentRecordRow() const {
    const int source = rows_ ? rows_->currentRow() : -1;
    if (source < 0 || keyIndex_ < 0 || source >= rows_->rowCount())
        return -1;
    const qint64 wanted = rows_->number(source, keyIndex_).value_or(0);
    const auto found = std::lower_bound(lines_.begin(), lines_.end(), wanted,
                                        [](const Line& line, qint64 k) { return line.key > k; });
    for (auto at = found; at != lines_.end() && at->key == wanted; ++at)
        if (at->source == source)
            return int(at - lines_.begin());
    return -1;
}

int LogTableModel::linesNewerThan(qint64 wanted) const {
    return int(std::lower_bound(lines_.begin(), lines_.end(), wanted,
                                [](const Line& line, qint64 k) { return line.key > k; }) -
               lines_.begin());
}

QDateTime LogTableModel::moment(int row, const QString& field) const {
    if (!rows_ || row < 0 || row >= int(lines_.size()))
        return {};
    const int column = rows_->columnIndex(field);
    const int source = lines_[static_cast<size_t>(row)].source;
    if (column < 0 || source < 0 || rows_->kind(column) != LogRows::Kind::Temporal)
        return {};
    const std::optional<qint64> ms = rows_->number(source, column);
    return ms ? momentOf(*ms) : QDateTime();
}

QVariant LogTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !rows_ || index.row() >= int(lines_.size()))
        return {};
    const int column = sourceColumn(index.column());
    const int row = lines_[static_cast<size_t>(index.row())].source;
    if (column < 0)
        return {};
    if (role == Qt::TextAlignmentRole) {
        // Tall rows (wrapped messages) read from their first line.
        const Qt::Alignment horizontal = isNumber(rows_->kind(column)) ? Qt::AlignRight : Qt::AlignLeft;
        return QVariant::fromValue(horizontal | Qt::AlignTop);
    }
    if (row < 0 || row >= rows_->rowCount() || rows_->isNull(row, column))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return rows_->text(row, column);
    case SortRole:
        return sortValue(row, column);
    case ShortFormsRole: {
        // A date with a time of day: without the year, then the time of day alone.
        if (rows_->kind(column) != LogRows::Kind::Temporal ||
            !rows_->text(row, column).contains(QLatin1Char(' ')))
            return {};
        const std::optional<qint64> ms = rows_->number(row, column);
        if (!ms)
            return {};
        const QDateTime at = momentOf(*ms);
        return QStringList{at.toString(QStringLiteral("dd.MM hh:mm:ss")),
                           at.toString(QStringLiteral("hh:mm:ss"))};
    }
    default:
        return {};
    }
}

QVariant LogTableModel::sortValue(int row, int column) const {
    // For whoever reads the role; the proxy itself sorts by the exact keys (compare()).
    switch (rows_->kind(column)) {
    case LogRows::Kind::Integer: {
        const std::optional<qint64> n = rows_->number(row, column);
        const std::optional<LogRows::ExactKey> exact = rows_->exactKey(row, column);
        if (n && exact && LogRows::ExactKey(*n) == *exact)
            return QVariant(*n);
        bool ok = false; // decimals, or past 64 bits: the nearest double
        if (const double value = rows_->text(row, column).toDouble(&ok); ok)
            return QVariant(value);
        break;
    }
    case LogRows::Kind::Real:
        if (const std::optional<long double> value = rows_->realKey(row, column))
            return QVariant(static_cast<double>(*value));
        break;
    case LogRows::Kind::Temporal:
        if (const std::optional<qint64> ms = rows_->number(row, column))
            return QVariant(momentOf(*ms));
        break;
    case LogRows::Kind::Text:
        break;
    }
    return rows_->text(row, column);
}

int LogTableModel::compare(int a, int b, int column) const {
    const int field = sourceColumn(column);
    const int count = int(lines_.size());
    if (field < 0 || a < 0 || b < 0 || a >= count || b >= count)
        return 0;
    const Line &x = lines_[static_cast<size_t>(a)], &y = lines_[static_cast<size_t>(b)];
    if (field == keyIndex_ && x.source >= 0 && y.source >= 0)
        return x.key < y.key ? -1 : x.key > y.key ? 1 : 0;
    if (!sortKeys_ || sortKeys_->column() != field)
        sortKeys_.emplace(*rows_, field);
    return sortKeys_->compare(x.source, y.source);
}

std::vector<int> LogTableModel::rowsSortedBy(int column, Qt::SortOrder order) const {
    std::vector<int> rows(lines_.size());
    std::iota(rows.begin(), rows.end(), 0);
    if (sourceColumn(column) < 0)
        return rows;
    const int direction = order == Qt::AscendingOrder ? 1 : -1;
    std::stable_sort(rows.begin(), rows.end(),
                     [&](int a, int b) { return direction * compare(a, b, column) < 0; });
    return rows;
}

QString LogTableModel::rowsText(const std::vector<int>& rows, const QList<int>& columns) const {
    QString text;
    for (int row : rows) {
        QStringList cells;
        for (int column : columns) {
            cells << index(row, column).data().toString();
        }
        text += app::TsvText::line(cells);
    }
    return text;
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
