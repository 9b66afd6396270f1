#pragma once

// Whether a log view has done the work that geometry changes leave for later.

#include "monitor/LogTableView.h"

#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>

namespace monitortest {

// No fit of rows waiting, the columns filling the viewport, and the scroll ranges following
// the geometry (through a deferred layout of their own).
inline bool viewSettled(const monitor::LogTableView& view) {
    int columns = 0;
    for (int column = 0; column < view.model()->columnCount(); ++column)
        columns += view.columnWidth(column);
    const bool rangesFollow = view.horizontalScrollBar()->maximum() ==
                                  std::max(0, view.horizontalHeader()->length() - view.viewport()->width()) &&
                              view.verticalScrollBar()->maximum() ==
                                  std::max(0, view.verticalHeader()->length() - view.viewport()->height());
    return !view.fitPending() && columns == view.viewport()->width() && rangesFollow;
}

} // namespace monitortest
