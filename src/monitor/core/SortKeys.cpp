#include "SortKeys.h"

namespace monitor {

SortKeys::SortKeys(const LogRows& rows, int column) {
    const int count = rows.rowCount();
    text_ = rows.kind(column) == LogRows::Kind::Text;
    null_.resize(static_cast<size_t>(count));
    if (text_)
        texts_.resize(static_cast<size_t>(count));
    else
        numbers_.resize(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        const auto r = static_cast<size_t>(row);
        null_[r] = rows.isNull(row, column);
        if (null_[r])
            continue;
        if (text_)
            texts_[r] = rows.text(row, column).toCaseFolded(); // folded once, compared cheaply
        else
            numbers_[r] = rows.number(row, column);
    }
}

int SortKeys::compare(int a, int b) const {
    const auto i = static_cast<size_t>(a), j = static_cast<size_t>(b);
    if (null_[i] || null_[j])
        return int(null_[j]) - int(null_[i]);
    if (text_)
        return QString::compare(texts_[i], texts_[j]);
    return numbers_[i] < numbers_[j] ? -1 : numbers_[i] > numbers_[j] ? 1 : 0;
}

} // namespace monitor
