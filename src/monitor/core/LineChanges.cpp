/*
 * Compares the shown and read key sequences in one merge pass, collecting contiguous runs of lines
 * that went or came and each stayed line's new row.
 */
#include "LineChanges.h"

#include <algorithm>

namespace monitor {

namespace {

// Grows the last run when `row` follows it, else starts a new one: rows 3, 4, 7 give {3,4} and
// {7,7}.
void extend(std::vector<LineChanges::Run>& runs, int row) {
    if (!runs.empty() && runs.back().last == row - 1)
        runs.back().last = row;
    else
        runs.push_back({row, row});
}

} // namespace

std::optional<LineChanges> lineChanges(std::span<const fb::ExactKey> shown,
                                       std::span<const fb::ExactKey> read, int mostRuns) {
    LineChanges changes;
    if (shown.empty() && read.empty())
        return changes;
    if (std::adjacent_find(read.begin(), read.end(), std::less_equal<>()) != read.end())
        return std::nullopt;
    changes.stayedAt.assign(shown.size(), -1);
    // Both newest first: one merge pass pairs the lines that stayed.
    size_t i = 0, j = 0;
    bool stayed = false;
    // Example: shown 9,8,5 and read 10,9,5 give came {0,0}, gone {1,1} and stayedAt 1,-1,2.
    while (i < shown.size() || j < read.size()) {
        if (j == read.size() || (i < shown.size() && shown[i] > read[j])) {
            extend(changes.gone, int(i++));
        } else if (i == shown.size() || read[j] > shown[i]) {
            extend(changes.came, int(j++));
        } else {
            changes.stayedAt[i++] = int(j++);
            stayed = true;
        }
    }
    if (!stayed || int(changes.gone.size() + changes.came.size()) > mostRuns)
        return std::nullopt;
    return changes;
}

} // namespace monitor
