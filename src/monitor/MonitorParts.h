#pragma once

#include "app/Startup.h"
#include "monitor/LogGrid.h"

#include <QTimer>

namespace monitor {

// The monitor's additions to the frame: the log grid over the data module's log dataset and
// the timer that re-reads the log every two seconds.
class MonitorParts : public app::ProgramParts {
public:
    static constexpr int kRefreshInterval = 2000;

    // The log is read while the data module is created: without it there is nothing to show.
    fb::DataModuleNeeds dataModuleNeeds() const override { return {.logReadAtCreation = true}; }
    void formCreated(app::TMainF& window) override;
    void dataModuleCreated(app::TMainF& window) override;

    // The refresh tick: while connected, reopen the log within the default transaction with
    // the newest line first. A failure empties the grid until a later tick succeeds; no box
    // and no status panel tells of it, but the grid's bar does, with whether the connection
    // itself is gone. Pending window events are processed in every case.
    void aTimerTimer();

    LogGrid* cxGrid1 = nullptr;
    QTimer* aTimer = nullptr;

private:
    app::TMainF* window_ = nullptr;
};

} // namespace monitor
