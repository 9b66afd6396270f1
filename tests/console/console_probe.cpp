// Corvane as the program runs it (its start-up, termination hooks and real boxes), which picks
// the item named by CONSOLE_PROBE_ITEM as soon as its event loop runs, and prints whether an
// operation still ran when the window was about to go. A termination request does not end it
// the hard way here: what is tested is the orderly end, which must not hang on a loaded
// machine's timing.

#include "app/Startup.h"
#include "app/core/Termination.h"
#include "console/ConsoleParts.h"

#include <QTimer>

#include <cstdio>

namespace {

class ProbeParts : public console::ConsoleParts {
public:
    void dataModuleCreated(app::TMainF& window) override {
        const QString name = qEnvironmentVariable("CONSOLE_PROBE_ITEM");
        QTimer::singleShot(0, &window, [&window, name] {
            if (auto* item = window.findChild<QAction*>(name))
                item->trigger();
        });
    }
    void eventLoopEnded(app::TMainF& window) override {
        ConsoleParts::eventLoopEnded(window);
        std::puts(operationRunning() ? "window goes: an operation runs" : "window goes: no operation runs");
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv) {
    app::termination::settled();
    ProbeParts parts;
    return app::runProgram({QStringLiteral("Corvane"), QStringLiteral("2.26.1.6"), app::ProgramKind::Console},
                           parts, argc, argv);
}
