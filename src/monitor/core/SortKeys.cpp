#include "SortKeys.h"

#include <cmath>

namespace monitor {

namespace {

template <typename T> int threeWay(const T& x, const T& y) {
    return x < y ? -1 : y < x ? 1 : 0;
}

} // namespace

SortKeys::SortKeys(const LogRows& rows, int column) : column_(column) {
    const int count = rows.rowCount();
    const LogRows::Kind kind = rows.kind(column);
    slot_.resize(static_cast<size_t>(count), Slot::Null);
    if (kind == LogRows::Kind::Real)
        real_.resize(static_cast<size_t>(count));
    else if (kind != LogRows::Kind::Text)
        exact_.resize(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        const auto r = static_cast<size_t>(row);
        if (rows.isNull(row, column))
            continue;
        if (kind == LogRows::Kind::Real) {
            if (const std::optional<long double> v = rows.realKey(row, column)) {
                real_[r] = *v;
                slot_[r] = Slot::Real;
                continue;
            }
        } else if (kind != LogRows::Kind::Text) {
            if (const std::optional<LogRows::ExactKey> v = rows.exactKey(row, column)) {
                exact_[r] = *v;
                slot_[r] = Slot::Exact;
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
    case Slot::Exact:
        return threeWay(exact_[i], exact_[j]);
    case Slot::Real: {
        const bool nanI = std::isnan(real_[i]), nanJ = std::isnan(real_[j]);
        if (nanI || nanJ)
            return int(nanI) - int(nanJ); // NaN after every number, as the server orders DECFLOAT
        return threeWay(real_[i], real_[j]);
    }
    case Slot::Text:
        return QString::compare(texts_[i], texts_[j]);
    }
    return 0;
}

} // namespace monitor
