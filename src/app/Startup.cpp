#include "Startup.h"

#include "app/LookAndFeel.h"
#include "app/QtMessageBoxes.h"
#include "app/core/CommandLine.h"
#include "app/core/PlatformChoice.h"
#include "app/core/Termination.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace app {

namespace {

QIcon applicationIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 72, 96, 128, 256})
        icon.addFile(QStringLiteral(":/icons/app-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

void applyProcessSettings(const QString& title) {
    applyLookAndFeel();
    // Qt's own Bulgarian texts for the standard buttons ("&Да", "&Не", "Добре", "Отказ").
    auto* translator = new QTranslator(qApp);
    if (translator->load(QStringLiteral("qtbase_bg"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    applyDefaultFont();
    QApplication::setApplicationName(title);
    QApplication::setWindowIcon(applicationIcon());
    QGuiApplication::setDesktopFileName(title.toLower());
}

void createAndConnect(TMainF& window, ProgramParts& parts, const fb::ConnectionSettings& settings) {
    try {
        window.DM = std::make_unique<fb::TDM>(parts.dataModuleNeeds(), window, settings);
        parts.dataModuleMade(window);
        window.DM->IBD.Open();
    } catch (...) {
        // Whatever failed, the program runs on without a database.
        window.setStatusText(2, QStringLiteral("Not Connected to DB"));
        parts.startupFailed(window);
    }
    parts.dataModuleCreated(window);
}

namespace {

int runWindow(const ProgramInfo& info, ProgramParts& parts) {
    QtMessageBoxes boxes;
    TMainF window(info, boxes);
    boxes.setWindow(&window); // the boxes' parent once the window is on the screen
    parts.formCreated(window);
    createAndConnect(window, parts, fb::ConnectionSettings::fromProcess());
    // Connected or not from here on until the window goes: a statement that runs when a
    // termination signal comes is cancelled on the server.
    fb::TDM* dm = window.DM.get();
    const termination::Hook interrupt(termination::Stage::Interrupt, [dm] {
        if (dm)
            dm->IBD.CancelOperation();
    });

    window.show();
    const int status = QApplication::exec();
    parts.eventLoopEnded(window);
    return status;
}

} // namespace

int runProgram(const ProgramInfo& info, ProgramParts& parts, int argc, char** argv) {
    // Answered on a terminal without a display, before anything of Qt's Gui is set up.
    if (const std::optional<QString> answer = commandLineAnswer(info.title, info.fileVersion, argc, argv)) {
        const QByteArray text = answer->toUtf8();
        std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // First of all, before any thread exists: the termination signals are ours, also during
    // the client library's first attach.
    termination::install();
    bool platformChosen = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    for (int i = 1; i < argc; ++i)
        platformChosen = platformChosen || std::strcmp(argv[i], "-platform") == 0;
    if (preferXWayland(qVersion(), platformChosen,
                       qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
                           qgetenv("XDG_SESSION_TYPE") == "wayland",
                       qEnvironmentVariableIsSet("DISPLAY")))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    const termination::Hook quit(termination::Stage::Quit, [] {
        const auto quit = [] { QCoreApplication::exit(0); };
        QMetaObject::invokeMethod(qApp, quit, Qt::QueuedConnection);
    });
    applyProcessSettings(info.title);
#ifdef Q_OS_UNIX
    // A file-size limit then fails the write (EFBIG, shown to the operator) instead of
    // killing the program in the middle of a backup.
    std::signal(SIGXFSZ, SIG_IGN);
#endif

    const int status = runWindow(info, parts);
    // The window and its data module are gone, detached from the server: what is left of the
    // end waits on nothing outside the process.
    termination::settled();
    return status;
}

} // namespace app
