/*
 * Keeps rows as one byte arena plus a table of cell sizes, with an appender that adds a row and
 * takes it back unless committed. The appender puts each cell's bytes at the arena's end and its
 * size in sizes_. commit then records where the row starts. cell() adds up a row's sizes to find a
 * cell's offset, and replaceCell writes the whole row anew at the arena's end.
 */
#include "RowStorage.h"

#include <algorithm>
#include <stdexcept>

namespace fb {

RowStorage::RowAppender::RowAppender(RowStorage& storage)
    : storage_(storage), arenaMark_(storage.arena_.size()), cellsMark_(storage.sizes_.size()) {}

RowStorage::RowAppender::~RowAppender() {
    // Cutting both vectors back to the marks taken at construction drops every byte and size this
    // row added. rowStarts_ was never extended, so rowCount is unchanged.
    if (committed_)
        return;
    storage_.arena_.resize(arenaMark_);
    storage_.sizes_.resize(cellsMark_);
}

void RowStorage::RowAppender::addNull() {
    storage_.sizes_.push_back(-1);
}

void RowStorage::RowAppender::addCell(const char* data, qint64 size) {
    beginCell();
    appendToCell(data, size);
    endCell();
}

void RowStorage::RowAppender::beginCell() {
    cellStart_ = static_cast<qint64>(storage_.arena_.size());
}

void RowStorage::RowAppender::appendToCell(const char* data, qint64 size) {
    storage_.arena_.insert(storage_.arena_.end(), data, data + size);
}

void RowStorage::RowAppender::endCell() {
    // The size is how far the arena grew since beginCell, so any number of appendToCell pieces add
    // up: chunks of 65535 and 10 bytes give 65545.
    const qint64 size = static_cast<qint64>(storage_.arena_.size()) - cellStart_;
    storage_.sizes_.push_back(static_cast<int>(size));
    cellStart_ = -1;
}

void RowStorage::RowAppender::commit() {
    // A row needs exactly columns_ sizes added since the appender began. The throw leaves
    // committed_ false, so the destructor removes the partial row.
    if (storage_.sizes_.size() - cellsMark_ != static_cast<size_t>(storage_.columns_))
        throw std::logic_error("RowStorage: a row needs one cell per column");
    committed_ = true;
    storage_.rowStarts_.push_back(static_cast<qint64>(arenaMark_));
}

void RowStorage::reset(int columnCount) {
    columns_ = columnCount;
    // Swapping with an empty vector gives the capacity back, which clear() would keep.
    std::vector<char>().swap(arena_);
    std::vector<qint64>().swap(rowStarts_);
    std::vector<int>().swap(sizes_);
}

RowStorage::Cell RowStorage::cell(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns_)
        return {};
    const int* sizes = sizes_.data() + static_cast<size_t>(row) * static_cast<size_t>(columns_);
    if (sizes[column] < 0)
        return {};
    qint64 offset = rowStarts_[static_cast<size_t>(row)];
    // A null counts as zero bytes. With sizes {3, -1, 5}, column 2 starts at the row's start plus
    // 3.
    for (int c = 0; c < column; ++c)
        offset += std::max(0, sizes[c]);
    return {arena_.data() + offset, sizes[column]};
}

void RowStorage::replaceCell(int row, int column, const char* data, int size) {
    // The row is written anew at the arena's end, its other cells as they were: its cells
    // stay one after the other.
    std::vector<char> fresh;
    for (int c = 0; c < columns_; ++c) {
        if (c == column) {
            if (size > 0)
                fresh.insert(fresh.end(), data, data + size);
            continue;
        }
        const Cell old = cell(row, c);
        if (!old.isNull())
            fresh.insert(fresh.end(), old.data, old.data + old.size);
    }
    // The row's old bytes stay in the arena unreferenced. fresh is filled first because inserting
    // into arena_ while copying from it could reallocate and move the source bytes.
    rowStarts_[static_cast<size_t>(row)] = static_cast<qint64>(arena_.size());
    arena_.insert(arena_.end(), fresh.begin(), fresh.end());
    // Any negative size is stored as -1, meaning null.
    this->size(row, column) = size < 0 ? -1 : size;
}

} // namespace fb
