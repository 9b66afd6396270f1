#pragma once

#include "monitor/core/LogRows.h"

#include <QString>

#include <vector>

namespace monitor {

// Sort keys of one column for every row, read once: numbers and moments compare as integers,
// anything else as case-folded text. Nulls come first, as the server orders them.
class SortKeys {
public:
    SortKeys(const LogRows& rows, int column);

    // < 0, 0, > 0 as row `a` sorts before, with or after row `b`.
    int compare(int a, int b) const;

private:
    bool text_ = false;
    std::vector<char> null_;
    std::vector<qint64> numbers_;
    std::vector<QString> texts_;
};

} // namespace monitor
