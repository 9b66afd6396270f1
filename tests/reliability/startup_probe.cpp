// The start-up block of one program, as the program runs it (window, parts, data module,
// connection), on the offscreen platform: prints the milliseconds it took and what status
// panel 2 then shows, "<ms>\t<text>".
// Usage: startup_probe Corvane|Vantrel DATABASE

#include "app/MainWindow.h"
#include "app/QtMessageBoxes.h"
#include "app/Startup.h"
#include "console/ConsoleParts.h"
#include "data/DataModule.h"
#include "monitor/MonitorParts.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s Corvane|Vantrel DATABASE\n", argv[0]);
        return 2;
    }
    const bool monitor = qstrcmp(argv[1], "Vantrel") == 0;
    app::QtMessageBoxes boxes;
    app::TMainF window({QString::fromLocal8Bit(argv[1]), QStringLiteral("1"),
                        monitor ? app::ProgramKind::Monitor : app::ProgramKind::Console},
                       boxes);
    console::ConsoleParts consoleParts;
    monitor::MonitorParts monitorParts;
    app::ProgramParts& parts = monitor ? static_cast<app::ProgramParts&>(monitorParts) : consoleParts;
    parts.formCreated(window);
    fb::ConnectionSettings settings = fb::ConnectionSettings::fromProcess();
    settings.arguments = QStringList{QString::fromLocal8Bit(argv[2])};
    QElapsedTimer timer;
    timer.start();
    app::createAndConnect(window, parts, settings);
    const QByteArray line =
        QStringLiteral("%1\t%2\n").arg(timer.elapsed()).arg(window.statusText(2)).toUtf8();
    std::fputs(line.constData(), stdout);
    return 0;
}
