#pragma once

#include "monitor/core/LogRows.h"

#include <QString>

#include <vector>

namespace monitor {

// Sort keys of one column for every row, read once: exact numbers by every digit, moments by
// their instant, approximate numbers as long doubles (NaN after the numbers), anything else
// as case-folded text. Nulls come first, as the server orders them; a value of a typed column
// that could not be read as one comes after the values that could, by its text.
class SortKeys {
public:
    SortKeys(const LogRows& rows, int column);

    // < 0, 0, > 0 as row `a` sorts before, with or after row `b`; a row out of range is a null.
    int compare(int a, int b) const;
    int column() const { return column_; }

private:
    enum class Slot : char { Null, Exact, Real, Text };

    int column_;
    std::vector<Slot> slot_;
    std::vector<LogRows::ExactKey> exact_;
    std::vector<long double> real_;
    std::vector<QString> texts_;
};

} // namespace monitor
