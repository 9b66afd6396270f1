#include "console/ConsoleParts.h"

int main(int argc, char** argv) {
    console::ConsoleParts parts;
    return app::runProgram(
        {QStringLiteral("Corvane"), QStringLiteral(APP_FILE_VERSION), app::ProgramKind::Console}, parts, argc,
        argv);
}
