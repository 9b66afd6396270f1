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

    // The refresh tick: while connected, starts reading the log again within the default
    // transaction, newest line first, on the data module's reading thread; skipped while the
    // last read still runs. Pending window events are processed in every case.
    void aTimerTimer();
    // A read ended: the grid shows its lines, keeping the reader's place. A failure empties
    // the grid until a later read succeeds; no box and no status panel tells of it, but the
    // grid's bar does, with whether the connection itself is gone.
    void euroLogRead();

    LogGrid* cxGrid1 = nullptr;
    QTimer* aTimer = nullptr;

private:
    app::TMainF* window_ = nullptr;
};

} // namespace monitor
