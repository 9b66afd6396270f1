#pragma once

#include "data/components/GridCells.h"

#include <optional>
#include <span>
#include <vector>

namespace monitor {

// How the lines shown become the lines read, both newest first by their keys: the lines that
// went, those that came, and where each line that stayed is now.
struct LineChanges {
    struct Run {
        int first;
        int last;
        friend bool operator==(const Run&, const Run&) = default;
    };
    std::vector<Run> gone;     // rows of the lines shown, top to bottom
    std::vector<Run> came;     // rows of the lines read, top to bottom
    std::vector<int> stayedAt; // per line shown: its row among the lines read, -1 when it went
};

// None where one reset does better than the changes: no line stayed (the first lines, the log
// emptied or written anew), more than `mostRuns` separate runs came or went, or keys read that
// do not tell the lines apart (not strictly decreasing). `shown` strictly decreases.
std::optional<LineChanges> lineChanges(std::span<const fb::ExactKey> shown,
                                       std::span<const fb::ExactKey> read, int mostRuns);

} // namespace monitor
