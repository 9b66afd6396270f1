#include "app/core/Frame.h"
#include "monitor/MonitorParts.h"

int main(int argc, char** argv) {
    monitor::MonitorParts parts;
    return app::runProgram({QStringLiteral("Vantrel"),
                            app::GetFileVersionText(QStringLiteral(APP_FILE_VERSION)),
                            app::ProgramKind::Monitor},
                           parts, argc, argv);
}
