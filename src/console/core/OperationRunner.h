#pragma once

#include "app/core/MessageBoxes.h"
#include "console/core/CursorControl.h"
#include "console/core/Operation.h"
#include "console/core/ReportLoader.h"
#include "console/core/Stopwatch.h"
#include "data/DataModule.h"

#include <functional>

namespace console {

// Runs one operation against the data module: the procedure stage (confirmation, wait
// cursor, the statement through the run-statement routine, the outcome's message) and then,
// for operations with templates, the template stage.
class OperationRunner {
public:
    enum class ProcedureOutcome { Declined, Failed, Succeeded };

    OperationRunner(fb::TDM& dm, app::MessageBoxes& boxes, CursorControl& cursor, Stopwatch& stopwatch,
                    ReportLoader& loader)
        : dm_(dm), boxes_(boxes), cursor_(cursor), stopwatch_(stopwatch), loader_(loader) {}

    // `markDone` disables and ticks the operation's item; it is called when the operation's
    // rule says so.
    void run(const Operation& op, const std::function<void()>& markDone);

    ProcedureOutcome runProcedureStage(const Operation& op, const std::function<void()>& markDone);
    // True when every template went through LoadReport without a raised failure and without a
    // failed post (a failed post is shown by LoadReport, and the stage goes on with the next).
    bool runTemplateStage(const Operation& op);

private:
    fb::TDM& dm_;
    app::MessageBoxes& boxes_;
    CursorControl& cursor_;
    Stopwatch& stopwatch_;
    ReportLoader& loader_;
};

} // namespace console
