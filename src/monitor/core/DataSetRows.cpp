/*
 * Maps the data layer's column orders onto the kinds LogRows reports; Text, and any order not
 * listed, falls back to text.
 */
#include "DataSetRows.h"

namespace monitor {

LogRows::Kind DataSetRows::kind(int column) const {
    switch (cells_.order(column)) {
    case fb::DataSetCells::Order::Exact:
        return Kind::Integer;
    case fb::DataSetCells::Order::Real:
        return Kind::Real;
    case fb::DataSetCells::Order::Moment:
        return Kind::Temporal;
    case fb::DataSetCells::Order::Text:
        break;
    }
    return Kind::Text;
}

} // namespace monitor
