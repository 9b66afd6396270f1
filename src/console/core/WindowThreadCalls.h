#pragma once

#include "app/core/MessageBoxes.h"
#include "console/core/CursorControl.h"

#include <functional>
#include <utility>

namespace console {

// Runs calls of a worker thread on the window thread, the worker waiting for each.
class WindowThread {
public:
    virtual ~WindowThread() = default;
    // Runs `call` on the window thread and returns once it has, with what it raised raised
    // here. On the window thread itself it is a plain call.
    virtual void run(const std::function<void()>& call) = 0;
};

// The boxes of an operation that runs on a worker thread: each one is shown by the window
// thread, and the worker waits for its answer, so the steps keep their order.
class WindowThreadBoxes : public app::MessageBoxes {
public:
    WindowThreadBoxes(app::MessageBoxes& boxes, WindowThread& window) : boxes_(boxes), window_(window) {}
    bool confirm(const QString& text) override;
    void information(const QString& text) override;
    void plain(const QString& text) override;

private:
    app::MessageBoxes& boxes_;
    WindowThread& window_;
};

// Likewise the cursor; `procedureStarted` runs on the window thread just before the wait
// cursor is set.
class WindowThreadCursor : public CursorControl {
public:
    WindowThreadCursor(CursorControl& cursor, WindowThread& window, std::function<void()> procedureStarted)
        : cursor_(cursor), window_(window), procedureStarted_(std::move(procedureStarted)) {}
    void setWaitCursor() override;
    void restoreCursor() override;

private:
    CursorControl& cursor_;
    WindowThread& window_;
    std::function<void()> procedureStarted_;
};

} // namespace console
