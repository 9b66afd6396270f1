#include "RowStorage.h"

#include <stdexcept>

namespace fb {

RowStorage::RowAppender::RowAppender(RowStorage& storage)
    : storage_(storage), arenaMark_(storage.arena_.size()), cellsMark_(storage.slots_.size()) {}

RowStorage::RowAppender::~RowAppender() {
    if (committed_)
        return;
    storage_.arena_.resize(arenaMark_);
    storage_.slots_.resize(cellsMark_);
}

void RowStorage::RowAppender::addNull() {
    storage_.slots_.push_back({0, -1});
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
    const qint64 size = static_cast<qint64>(storage_.arena_.size()) - cellStart_;
    storage_.slots_.push_back({cellStart_, static_cast<int>(size)});
    cellStart_ = -1;
}

void RowStorage::RowAppender::commit() {
    if (storage_.slots_.size() - cellsMark_ != static_cast<size_t>(storage_.columns_))
        throw std::logic_error("RowStorage: a row needs one cell per column");
    committed_ = true;
    ++storage_.rows_;
}

void RowStorage::reset(int columnCount) {
    columns_ = columnCount;
    rows_ = 0;
    std::vector<char>().swap(arena_);
    std::vector<Slot>().swap(slots_);
}

RowStorage::Cell RowStorage::cell(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
        return {};
    const Slot& s =
        slots_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)];
    if (s.size < 0)
        return {};
    return {arena_.data() + s.offset, s.size};
}

void RowStorage::replaceCell(int row, int column, const char* data, int size) {
    Slot& s = slot(row, column);
    if (size < 0) {
        s = {0, -1};
        return;
    }
    s = {static_cast<qint64>(arena_.size()), size};
    arena_.insert(arena_.end(), data, data + size);
}

} // namespace fb
