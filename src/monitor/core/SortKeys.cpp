#include "SortKeys.h"

namespace monitor {

SortKeys::SortKeys(const LogRows& rows, int column) : column_(column) {
    const int count = rows.rowCount();
    const bool text = rows.kind(column) == LogRows::Kind::Text;
    slot_.resize(static_cast<size_t>(count), Slot::Null);
    if (!text)
        numbers_.resize(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        const auto r = static_cast<size_t>(row);
        if (rows.isNull(row, column))
            continue;
        if (!text) {
            if (const std::optional<qint64> n = rows.number(row, column)) {
                numbers_[r] = *n;
                slot_[r] = Slot::Number;
                continue;
            }
        }
        if (texts_.empty())
            texts_.resize(static_cast<size_t>(count));
        texts_[r] = rows.text(row, column).toCaseFolded(); // folded once, compared cheaply
        slot_[r] = Slot::Text;
    }
}

int SortKeys::compare(int a, int b) const {
    const auto i = static_cast<size_t>(a), j = static_cast<size_t>(b);
    const Slot x = a >= 0 && i < slot_.size() ? slot_[i] : Slot::Null;
    const Slot y = b >= 0 && j < slot_.size() ? slot_[j] : Slot::Null;
    if (x != y)
        return int(x) - int(y);
    switch (x) {
    case Slot::Null:
        return 0;
    case Slot::Number:
        return numbers_[i] < numbers_[j] ? -1 : numbers_[i] > numbers_[j] ? 1 : 0;
    case Slot::Text:
        return QString::compare(texts_[i], texts_[j]);
    }
    return 0;
}

} // namespace monitor
