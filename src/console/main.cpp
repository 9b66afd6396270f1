/*
 * Entry point of the console program: hands its console parts, name, file version and console kind
 * to app::runProgram and returns its result.
 */
#include "app/core/Frame.h"
#include "console/ConsoleParts.h"

int main(int argc, char** argv) {
    console::ConsoleParts parts;
    return app::runProgram({QStringLiteral("Corvane"),
                            app::GetFileVersionText(QStringLiteral(APP_FILE_VERSION)),
                            app::ProgramKind::Console},
                           parts, argc, argv);
}
