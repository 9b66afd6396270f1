#include "app/core/Frame.h"
#include "monitor/MonitorParts.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // glibc raises its mmap threshold to the size of each large block freed (up to 32 MiB),
    // after which the log's rows, read afresh every two seconds, come from the heap and stay
    // with the process once freed. Held at its default (128 KiB), each read's storage goes
    // back to the system as soon as the next read has taken its place: at 100,000 lines the
    // peak fell from 110 to 84 MiB, and the memory held between two reads from 110 to 64 MiB.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    monitor::MonitorParts parts;
    return app::runProgram({QStringLiteral("Vantrel"),
                            app::GetFileVersionText(QStringLiteral(APP_FILE_VERSION)),
                            app::ProgramKind::Monitor},
                           parts, argc, argv);
}
