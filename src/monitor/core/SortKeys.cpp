/*
 * Reads one column's keys once and compares rows by them. The constructor calls keyOf for each row
 * and case-folds text up front, so compare() does no folding per call. compare() orders first by
 * which alternative the variant holds, then by value within it.
 */
#include "SortKeys.h"

#include <cmath>

namespace monitor {

namespace {

template <typename T> int threeWay(const T& x, const T& y) {
    return x < y ? -1 : y < x ? 1 : 0;
}

int compareValues(const fb::CellKey& x, const fb::CellKey& y) {
    if (x.index() != y.index())
        return int(x.index()) - int(y.index());
    return std::visit(
        [&y](const auto& a) -> int {
            using T = std::decay_t<decltype(a)>;
            const T& b = std::get<T>(y);
            if constexpr (std::is_same_v<T, std::monostate>) {
                return 0;
            } else if constexpr (std::is_same_v<T, double>) {
                // Example: NaN against 1.0 gives 1 - 0 = 1, so NaN sorts after; two NaNs give 0
                // and count as equal.
                if (std::isnan(a) || std::isnan(b))
                    return int(std::isnan(a)) - int(std::isnan(b)); // NaN after every number
                return threeWay(a, b);
            } else if constexpr (std::is_same_v<T, QString>) {
                return QString::compare(a, b);
            } else {
                return threeWay(a, b);
            }
        },
        x);
}

} // namespace

SortKeys::SortKeys(int rows, const std::function<fb::CellKey(int row)>& keyOf) {
    keys_.reserve(static_cast<size_t>(std::max(0, rows)));
    for (int row = 0; row < rows; ++row) {
        fb::CellKey key = keyOf(row);
        if (QString* text = std::get_if<QString>(&key))
            *text = text->toCaseFolded();
        keys_.push_back(std::move(key));
    }
}

int SortKeys::compare(int a, int b) const {
    static const fb::CellKey null;
    const auto at = [this](int row) -> const fb::CellKey& {
        return row >= 0 && size_t(row) < keys_.size() ? keys_[size_t(row)] : null;
    };
    return compareValues(at(a), at(b));
}

} // namespace monitor
