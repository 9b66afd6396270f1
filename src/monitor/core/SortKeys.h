#pragma once

#include "data/components/GridCells.h"

#include <functional>
#include <vector>

namespace monitor {

// The sort keys of one column, read once for every row (see fb::CellKey for their order):
// nulls first, as the server orders them; exact numbers by every digit; approximate ones as
// doubles, NaN after the numbers; moments by their instant; text case-insensitively, and a
// value of a typed column that could not be read as one after those that could.
class SortKeys {
public:
    SortKeys(int rows, const std::function<fb::CellKey(int row)>& keyOf);

    // < 0, 0, > 0 as row `a` sorts before, with or after row `b`; a row out of range is a null.
    int compare(int a, int b) const;

private:
    std::vector<fb::CellKey> keys_; // text case-folded, once
};

} // namespace monitor
