#pragma once

#include "console/core/CursorControl.h"

namespace console {

// The real cursor: Qt's override cursor over every window of the process.
class ApplicationCursor : public CursorControl {
public:
    void setWaitCursor() override;
    void restoreCursor() override;
};

} // namespace console
