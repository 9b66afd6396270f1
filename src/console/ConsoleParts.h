#pragma once

#include "app/Startup.h"
#include "console/ApplicationCursor.h"
#include "console/OperationThread.h"
#include "console/core/OperationRunner.h"
#include "console/core/Stopwatch.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace console {

// The console's additions to the frame: the menu bar with the processing menu and exit,
// and the handlers of the four operations, which run on a thread of their own.
class ConsoleParts : public app::ProgramParts {
public:
    ConsoleParts() = default;
    // Waits for a running operation: it uses the window and the data module.
    ~ConsoleParts() override;
    ConsoleParts(const ConsoleParts&) = delete;
    ConsoleParts& operator=(const ConsoleParts&) = delete;

    // Each connection starts with an empty log.
    fb::DataModuleNeeds dataModuleNeeds() const override { return {.logEmptiedOnConnect = true}; }
    void formCreated(app::TMainF& window) override;
    // The log of the last run is kept before the connection empties it.
    void dataModuleMade(app::TMainF& window) override;
    void startupFailed(app::TMainF& window) override;
    // The event loop ended (a termination request) while an operation may still run: it ends
    // first, its statement cancelled by then, before the window and the data module go.
    void eventLoopEnded(app::TMainF& window) override;

    // True from an operation's start until its last step has returned.
    bool operationRunning() const { return operations_ && operations_->running(); }
    // Returns once no operation runs, the window's events going on meanwhile.
    void waitForOperation();

    // Handlers of the processing menu.
    void N20181Click(); // 1.
    void N4Click();     // 2.1.
    void N5Click();     // 2.2.
    void N31Click();    // 3.

    QMenu* N8 = nullptr;   // "Обработки"
    QAction* N2 = nullptr; // "&Изход"
    QAction* N1 = nullptr;
    QAction* N3 = nullptr; // separator
    QAction* N4 = nullptr;
    QAction* N5 = nullptr;
    QAction* N7 = nullptr; // separator
    QAction* N31 = nullptr;

    // What the operations use besides the data module; tests may put their own in.
    CursorControl* cursor = &applicationCursor_;
    Stopwatch* stopwatch = &monotonicStopwatch_;
    ReportLoader::Clock backupClock = [] { return QDateTime::currentDateTime(); };

private:
    void runOperation(OperationId id, QAction* item);

    app::TMainF* window_ = nullptr;
    QPointer<OperationThread> operations_; // the window's child
    ApplicationCursor applicationCursor_;
    MonotonicStopwatch monotonicStopwatch_;
};

} // namespace console
