#pragma once

#include "app/core/MessageBoxes.h"
#include "console/core/CursorControl.h"

#include <QObject>

#include <functional>
#include <utility>

namespace console {

// Runs `call` on the thread of `context` (the window's) and returns once it has, with what
// it raised raised here. On that thread itself it is a plain call. The window thread must
// keep its events going meanwhile: one that waits for the caller without them would never
// run the call.
void callOnThreadOf(QObject& context, const std::function<void()>& call);

// The boxes of an operation that runs on a worker thread: each one is shown by the window
// thread, and the worker waits for its answer, so the steps keep their order.
class WindowThreadBoxes : public app::MessageBoxes {
public:
    WindowThreadBoxes(app::MessageBoxes& boxes, QObject& window) : boxes_(boxes), window_(window) {}
    bool confirm(const QString& text) override;
    void information(const QString& text) override;
    void plain(const QString& text) override;

private:
    app::MessageBoxes& boxes_;
    QObject& window_;
};

// Likewise the cursor; `procedureStarted` runs on the window thread just before the wait
// cursor is set.
class WindowThreadCursor : public CursorControl {
public:
    WindowThreadCursor(CursorControl& cursor, QObject& window, std::function<void()> procedureStarted)
        : cursor_(cursor), window_(window), procedureStarted_(std::move(procedureStarted)) {}
    void setWaitCursor() override;
    void restoreCursor() override;

private:
    CursorControl& cursor_;
    QObject& window_;
    std::function<void()> procedureStarted_;
};

} // namespace console
