/*
 * Builds the monitor as the program does against a test database, and gives cases ways to tick,
 * wait for and size it. It also runs a private server through the script named by
 * FB_SERVER_SCRIPT. The constructor creates the form's parts and stops their timer before
 * connecting, so only tick() refreshes. When the window is shown, the constructor waits for it to
 * be exposed and settled. tick() runs one timer step and waits up to a minute for the reread to
 * end.
 */
#include "MonitorHarness.h"

#include "TestDb.h"
#include "ViewSettled.h"
#include "data/client/Statement.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

namespace monitortest {

Monitor::Monitor(const QString& databaseName, bool show)
    : window({QStringLiteral("Vantrel"), QStringLiteral("2.25.12.6"), app::ProgramKind::Monitor}, boxes) {
    parts.formCreated(window);
    // The timer is stopped before createAndConnect, so no tick of its own can run during or after
    // the connection.
    parts.aTimer->stop();
    app::createAndConnect(window, parts, testdb::settingsFor(databaseName));
    if (show) {
        window.show();
        if (QTest::qWaitForWindowExposed(&window))
            settle();
    }
}

Monitor::~Monitor() = default;

void Monitor::tick() {
    parts.aTimerTimer();
    // Without a DM nothing is waited for. A read that outlasts 60 s only warns and does not fail
    // the case.
    if (window.DM && !QTest::qWaitFor([&] { return !window.DM->IBEuroLogReread.busy(); }, 60000))
        qWarning("the monitor's read did not end");
}

void Monitor::settle() {
    // A window that does not settle within 5 s gives a warning, not a failure.
    const bool settled = QTest::qWaitFor(
        [&] {
            QCoreApplication::sendPostedEvents();
            return viewSettled(*grid().view());
        },
        5000);
    if (!settled)
        qWarning("the monitor's window did not settle");
}

void Monitor::showAt(int width, int height) {
    // Leaves any maximized or minimized state first, so the resize takes effect.
    window.showNormal();
    window.resize(width, height);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(QTest::qWaitFor([&] { return window.size() == QSize(width, height); }, 5000));
    settle();
}

bool Monitor::activate() {
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return false;
    grid().view()->setFocus();
    return QTest::qWaitFor([&] { return grid().view()->hasFocus(); }, 5000);
}

QString insertLine(const QString& text) {
    QString quoted = text;
    // Single quotes are doubled for the SQL literal: it's becomes 'it''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("insert into EURO_LOG (LOG_MSG) values ('%1')").arg(quoted);
}

QList<qint64> Monitor::ids() const {
    return idsOf(model());
}

int PrivateServer::start(int port) {
    QProcess script;
    // A port of 0 or less asks the script for "auto". Its trimmed output is read as the port, and
    // text that is not a number gives 0.
    script.start(qEnvironmentVariable("FB_SERVER_SCRIPT"),
                 {QStringLiteral("start"), root_, port > 0 ? QString::number(port) : QStringLiteral("auto")});
    // A timeout or a nonzero exit returns 0 and leaves running_ false, so stop() then does
    // nothing.
    if (!script.waitForFinished(60000) || script.exitCode() != 0)
        return 0;
    running_ = true;
    return script.readAllStandardOutput().trimmed().toInt();
}

void PrivateServer::stop() {
    // Runs the stop script only after a start succeeded; the destructor relies on this.
    if (!running_)
        return;
    QProcess script;
    script.start(qEnvironmentVariable("FB_SERVER_SCRIPT"), {QStringLiteral("stop"), root_});
    script.waitForFinished(60000);
    running_ = false;
}

} // namespace monitortest
