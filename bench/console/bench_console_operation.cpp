// The console's window while a procedure runs for SECONDS on the server (default 30): how late,
// at worst, its event loop answered a 5 ms heartbeat, and how long it took, at worst, to
// answer the window manager's ping (_NET_WM_PING, sent by tests/reliability/wm_ping):
//   window thread  the procedure called on the window's thread, as a handler that waits for
//                  the server does;
//   operation      operation 2.1 picked from the menu as the operator does, its procedure
//                  run by the console's operation thread.
// Needs an X11 display (`xvfb-run -a bench_console_operation`). Runs a Firebird server of its
// own (scripts/fb-server.sh) and stops it at the end.
//
//   bench_console_operation [SECONDS]

#include "ConsoleHarness.h"
#include "EventLoopLateness.h"
#include "TestDb.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

struct Figures {
    double stallMs = 0;
    QString ping; // wm_ping's own line
};

// Runs `work` from the window's event loop, with the heartbeat and the pings going on, and
// returns once `done()` holds.
Figures measure(QWidget& window, int seconds, const std::function<void()>& work,
                const std::function<bool()>& done) {
    QProcess pinger;
    pinger.start(QStringLiteral(WM_PING_PATH),
                 {QString::number(window.winId()), QString::number(std::max(1, seconds - 1))});
    pinger.waitForStarted();

    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    bench::EventLoopLateness lateness;
    QTimer::singleShot(0, &loop, [&] {
        work();
        poll.start(20);
    });
    loop.exec();
    lateness.stop();

    pinger.waitForFinished(60000);
    Figures f;
    f.stallMs = lateness.longestMs();
    f.ping = QString::fromLatin1(pinger.readAllStandardOutput()).trimmed();
    if (f.ping.isEmpty())
        f.ping = QString::fromLocal8Bit(pinger.readAllStandardError()).trimmed();
    return f;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "bench_console_operation needs an X11 display (xvfb-run -a ...)\n");
        return 2;
    }
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 30;

    const QString root = QStringLiteral(BENCH_ROOT "/console-operation");
    QDir().mkpath(root);
    QProcess server;
    server.start(QStringLiteral(FB_SERVER_SCRIPT), {QStringLiteral("start"), root, QStringLiteral("auto")});
    server.waitForFinished(60000);
    if (server.exitCode() != 0) {
        const QByteArray why = server.readAllStandardError();
        std::fprintf(stderr, "cannot start the benchmark's server: %s\n", why.constData());
        return 1;
    }
    struct Stop {
        QString root;
        ~Stop() { QProcess::execute(QStringLiteral(FB_SERVER_SCRIPT), {QStringLiteral("stop"), root}); }
    } stop{root};
    qputenv("FB_TEST_ROOT", root.toLocal8Bit());

    int code = 0;
    try {
        testdb::TestDatabase db(QStringLiteral("bench_console_operation"));
        db.createNotarySchema();
        consoletest::installProcedures(db);
        consoletest::setMode(db, QStringLiteral("EURO_CONVERSION"), QStringLiteral("sleep"),
                             QStringLiteral("готово"), seconds * 1000);

        consoletest::Console console(db.connectionName());
        console.window.show();
        if (!QTest::qWaitForWindowExposed(&console.window))
            throw std::runtime_error("the console's window was not shown");
        QTest::qWait(500);

        // As the handler did when it waited for the server itself.
        bool blockedDone = false;
        const Figures blocked = measure(
            console.window, seconds,
            [&] {
                db.queryString(QStringLiteral("select ARESULT from EURO_CONVERSION('EUR', 1)"));
                blockedDone = true;
            },
            [&] { return blockedDone; });
        consoletest::setMode(db, QStringLiteral("EURO_CONVERSION"), QStringLiteral("sleep"),
                             QStringLiteral("готово"), seconds * 1000);

        // The operator's pick: the confirmation is answered yes by the recording boxes.
        QAction* convert = console.item(QStringLiteral("N4"));
        const Figures worker = measure(
            console.window, seconds, [&] { convert->trigger(); },
            [&] { return !console.parts.operationRunning(); });
        if (console.boxes.texts().filter(QStringLiteral("УСПЕШНО")).isEmpty())
            throw std::runtime_error("the operation did not end with its success box");

        std::printf("procedure of %d s        stall ms   ping (wm_ping)\n", seconds);
        std::printf("%-24s %9.1f   %s\n", "on the window thread", blocked.stallMs, qPrintable(blocked.ping));
        std::printf("%-24s %9.1f   %s\n", "operation 2.1 (worker)", worker.stallMs, qPrintable(worker.ping));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        code = 1;
    }
    return code;
}
