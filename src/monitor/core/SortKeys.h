#pragma once

#include "monitor/core/LogRows.h"

#include <QString>

#include <vector>

namespace monitor {

// Sort keys of one column for every row, read once: numbers and moments compare as integers,
// anything else as case-folded text. Nulls come first, as the server orders them; a value of
// a number column that could not be read as a number comes after the numbers, by its text.
class SortKeys {
public:
    SortKeys(const LogRows& rows, int column);

    // < 0, 0, > 0 as row `a` sorts before, with or after row `b`; a row out of range is a null.
    int compare(int a, int b) const;
    int column() const { return column_; }

private:
    enum class Slot : char { Null, Number, Text };

    int column_;
    std::vector<Slot> slot_;
    std::vector<qint64> numbers_;
    std::vector<QString> texts_;
};

} // namespace monitor
