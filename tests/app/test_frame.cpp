// The shared main-window frame and start-up sequence, in offscreen windows.

#include "RecordingBoxes.h"
#include "TestDb.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "app/core/Frame.h"
#include "console/ConsoleParts.h"
#include "monitor/MonitorParts.h"

#include <QFile>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

using namespace app;
using testsupport::BoxKind;
using testsupport::RecordingBoxes;

namespace {

// Console identity used by most tests; its version string is what versionText() must show on the
// second line.
ProgramInfo consoleInfo() {
    return {QStringLiteral("Corvane"), QStringLiteral("2.26.1.6"), app::ProgramKind::Console};
}
// Monitor identity, for the tests that need the monitor's parts or its kind of start-up.
ProgramInfo monitorInfo() {
    return {QStringLiteral("Vantrel"), QStringLiteral("2.25.12.6"), app::ProgramKind::Monitor};
}

// Counts how often the window was maximised.
class CountingWindow : public TMainF {
public:
    using TMainF::TMainF;
    // Counts only transitions into the maximised state that the program itself requested, so
    // platform confirmations are not counted as extra maximisings.
    int maximisings = 0;

protected:
    void changeEvent(QEvent* event) override {
        // The program's own requests; the platform confirms each with a spontaneous one.
        if (event->type() == QEvent::WindowStateChange && !event->spontaneous() && isMaximized() &&
            !(static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMaximized))
            ++maximisings;
        // Every event is passed on, so the frame's own handling of state changes still runs.
        TMainF::changeEvent(event);
    }
};

// A scratch folder as the current folder, with "chk.tmp" in it so that every probe fails
// and every first activation that probes shows the warning.
class UnwritableFolder {
public:
    // Records the current folder before switching to the scratch one, so the destructor can
    // restore it.
    UnwritableFolder() : previous_(QDir::currentPath()) {
        QFile blocker(dir_.filePath(QStringLiteral("chk.tmp")));
        // Without the blocker the probe would succeed and the warning tests would prove nothing,
        // so the test run aborts.
        if (!blocker.open(QIODevice::WriteOnly))
            qFatal("cannot create chk.tmp");
        QDir::setCurrent(dir_.path());
    }
    // The body runs before the members are destroyed, so the current folder leaves dir_ before the
    // scratch folder is removed.
    ~UnwritableFolder() { QDir::setCurrent(previous_); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// The exact warning a first activation shows when the probe fails in the current folder.
const QString kNoRights = QStringLiteral("Нямате ПРАВА за запис на файлове в текущата папка");

} // namespace

class FrameTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void layoutFormulas_data();
    void layoutFormulas();
    void versionText();
    void writeProbe();
    void writeProbeKeepsExistingFile();
    void writeProbeInFolderThatCannotBeWritten();
    void firstActivationMaximisesAndProbesOnce();
    void firstActivationWarnsWhenProbeFails();
    void firstActivationRunsOnceWhateverActivationsArrive();
    void firstActivationWarningWaitsForTheTickToEnd();

    void consoleStartsConnected();
    void startupFailure_data();
    void startupFailure();
    void monitorWithoutLogTable();
    void exitClosesWindow();
    void f10OpensTheFirstMenu();
    void statusPanelsWhole_data();
    void statusPanelsWhole();

private:
    std::unique_ptr<testdb::TestDatabase> db_;
};

// One database with the notary schema shared by the connection tests; a test needing another
// schema creates its own.
void FrameTest::initTestCase() {
    applyProcessSettings(QStringLiteral("Corvane"));
    db_ = std::make_unique<testdb::TestDatabase>(QStringLiteral("frame"));
    db_->createNotarySchema();
}

void FrameTest::layoutFormulas_data() {
    QTest::addColumn<QSize>("size");  // the window's, without its frame
    QTest::addColumn<QPoint>("logo"); // the logo block's place in the client area
    QTest::addColumn<int>("panel");   // each status panel's width
    // An offscreen window's frame is 2 pixels each side: these are windows of outer sizes
    // 251 x 300, 677 x 428, 1288 x 1024 and 7 x 25 (no room below the status bar). Division
    // truncates toward zero, also for negative values.
    QTest::newRow("small window") << QSize(247, 296) << QPoint(-6, -18) << 61;
    QTest::newRow("odd width") << QSize(673, 424) << QPoint(206, 46) << 168;
    QTest::newRow("exact") << QSize(1284, 1020) << QPoint(512, 344) << 321;
    QTest::newRow("tiny") << QSize(3, 21) << QPoint(-128, -155) << 0;
}

void FrameTest::layoutFormulas() {
    QFETCH(QSize, size);
    QFETCH(QPoint, logo);
    QFETCH(int, panel);
    RecordingBoxes boxes;
    TMainF window(consoleInfo(), boxes);
    window.bFirst = false; // no maximising on activation here
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(size);
    // The resize can take effect only after events are processed, so the size is polled until it
    // matches.
    QTRY_COMPARE(window.size(), size);
    // One more pass lets the layout react to the new size before positions are read.
    QCoreApplication::processEvents();
    // Confirms the 2-pixel frame on each side that the rows' outer sizes assume.
    QCOMPARE(window.frameGeometry().size(), size + QSize(4, 4));
    QCOMPARE(window.Panel1->pos(), logo);
    for (int i = 0; i < 4; ++i) {
        // Panels sit side by side from x = 0, each exactly one panel wide; for the odd width the
        // third starts at 2 × 168 = 336.
        QCOMPARE(window.statusPanel(i)->x(), i * panel);
        QCOMPARE(window.statusPanel(i)->width(), panel);
    }
}

void FrameTest::versionText() {
    RecordingBoxes boxes;
    TMainF console(consoleInfo(), boxes);
    // The version text separates its two lines with a lone carriage return; line feeds must not
    // appear at all.
    const QStringList lines = console.versionText().split(QLatin1Char('\r'));
    QCOMPARE(lines.size(), 2);
    QVERIFY(!lines.at(0).isEmpty());
    // The second line is the label followed by the version given in ProgramInfo.
    QCOMPARE(lines.at(1), QStringLiteral("Версия: 2.26.1.6"));
    QVERIFY(!console.versionText().contains(QLatin1Char('\n')));
    // No version: the second line is exactly the label.
    TMainF bare({QStringLiteral("Vantrel"), QString(), app::ProgramKind::Monitor}, boxes);
    QCOMPARE(bare.versionText().split(QLatin1Char('\r')).at(1), QStringLiteral("Версия: "));
}

void FrameTest::writeProbe() {
    QTemporaryDir dir;
    // The probe accepts the folder with or without a trailing slash, and it leaves no chk.tmp
    // behind.
    QVERIFY(CanWriteToFolder(dir.path()));
    QVERIFY(CanWriteToFolder(dir.path() + QLatin1Char('/')));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("chk.tmp"))));
}

void FrameTest::writeProbeKeepsExistingFile() {
    QTemporaryDir dir;
    // A chk.tmp already present makes the probe fail rather than overwrite that file.
    QFile existing(dir.filePath(QStringLiteral("chk.tmp")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();
    QVERIFY(!CanWriteToFolder(dir.path()));
    QVERIFY(existing.open(QIODevice::ReadOnly));
    // The content is untouched, so the probe neither truncates nor deletes a file it did not
    // create.
    QCOMPARE(existing.readAll(), QByteArray("keep me"));
}

void FrameTest::writeProbeInFolderThatCannotBeWritten() {
    // Neither a missing folder nor /proc takes new files, whoever runs the test.
    QVERIFY(!CanWriteToFolder(QStringLiteral("/nonexistent-folder-for-probe")));
    QVERIFY(!CanWriteToFolder(QStringLiteral("/proc")));
}

void FrameTest::firstActivationMaximisesAndProbesOnce() {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // The probe runs in the current folder, so the test moves into a fresh, writable one.
    QDir::setCurrent(dir.path());
    RecordingBoxes boxes;
    TMainF window(consoleInfo(), boxes);
    QVERIFY(window.bFirst);
    window.show();
    // Called directly rather than through a real activation, so the check does not depend on
    // window focus.
    window.FormActivate();
    QVERIFY(!window.bFirst);
    QVERIFY(window.isMaximized());
    // A writable folder gives no warning box, and the probe has removed its own file.
    QVERIFY(boxes.texts(BoxKind::Plain).isEmpty());
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("chk.tmp"))));
    // A later activation does nothing, even with the probe file now in place.
    QFile blocker(dir.filePath(QStringLiteral("chk.tmp")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The window is un-maximised first, to show that a second activation does not maximise again.
    window.showNormal();
    window.FormActivate();
    // bFirst is already false, so no probe runs and the blocker raises no warning.
    QVERIFY(boxes.texts(BoxKind::Plain).isEmpty());
    QVERIFY(!window.isMaximized());
    QDir::setCurrent(previous);
}

void FrameTest::firstActivationWarnsWhenProbeFails() {
    QTemporaryDir dir;
    // The blocker exists before the window does; the monitor kind warns just as the console does.
    QFile blocker(dir.filePath(QStringLiteral("chk.tmp")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    RecordingBoxes boxes;
    TMainF window(monitorInfo(), boxes);
    window.show();
    window.FormActivate();
    // Restored before the checks, so a failing comparison does not leave the process in the
    // temporary folder.
    QDir::setCurrent(previous);
    QCOMPARE(boxes.texts(BoxKind::Plain),
             QStringList{QStringLiteral("Нямате ПРАВА за запис на файлове в текущата папка")});
    // The failed probe does not stop the maximising; the window is maximised and warned.
    QVERIFY(window.isMaximized());
}

void FrameTest::firstActivationRunsOnceWhateverActivationsArrive() {
    const UnwritableFolder folder;
    RecordingBoxes boxes;
    CountingWindow window(consoleInfo(), boxes);
    // Activations and first-activation calls that arrive while the first one maximises and
    // processes the pending events.
    for (int i = 0; i < 3; ++i) {
        // Each pass queues both a real activation event and a queued FormActivate call, three of
        // each.
        QCoreApplication::postEvent(&window, new QEvent(QEvent::WindowActivate));
        QMetaObject::invokeMethod(&window, &TMainF::FormActivate, Qt::QueuedConnection);
    }
    // This synchronous first call maximises and processes pending events, so the queued triggers
    // may run inside it; each one must find bFirst already cleared.
    window.FormActivate();
    // Whatever was queued meanwhile runs before this marker does.
    bool drained = false;
    const auto markDrained = [&drained] { drained = true; };
    // Queued after all the others, so once it has run every earlier queued call has run as well.
    QMetaObject::invokeMethod(&window, markDrained, Qt::QueuedConnection);
    QTRY_VERIFY(drained);
    // Seven triggers end in one maximising and one warning.
    QCOMPARE(window.maximisings, 1);
    QCOMPARE(boxes.texts(BoxKind::Plain), QStringList{kNoRights}); // one probe, one warning
    QVERIFY(!window.bFirst);
}

void FrameTest::firstActivationWarningWaitsForTheTickToEnd() {
    const UnwritableFolder folder;
    RecordingBoxes boxes;
    TMainF window(monitorInfo(), boxes);
    monitor::MonitorParts parts;
    parts.formCreated(window);
    // With the timer stopped, the only tick is the one run by hand below, so no stray tick shows a
    // box.
    parts.aTimer->stop(); // only this test's tick runs
    bool inTick = false;
    QStringList shownInTick;
    // Records only the boxes shown while the hand-run tick is on the stack.
    boxes.onBox = [&](const testsupport::Box& box) {
        if (inTick)
            shownInTick.append(box.text);
    };
    // The first activation is pending when the tick processes the window's events.
    QMetaObject::invokeMethod(&window, &TMainF::FormActivate, Qt::QueuedConnection);
    inTick = true;
    parts.aTimerTimer();
    inTick = false;
    QVERIFY(!window.bFirst); // it ran within the tick ...
    QVERIFY(window.isMaximized());
    // No box at all yet: the warning has been put off until after the tick returned.
    QVERIFY(boxes.boxes.isEmpty()); // ... but left its warning for the event loop
    // The warning appears once the event loop turns, which QTRY_COMPARE allows by processing
    // events while it polls.
    QTRY_COMPARE(boxes.texts(BoxKind::Plain), QStringList{kNoRights});
    // Nothing was shown while the tick was still running.
    QVERIFY(shownInTick.isEmpty());
}

void FrameTest::consoleStartsConnected() {
    RecordingBoxes boxes;
    TMainF window(consoleInfo(), boxes);
    console::ConsoleParts parts;
    parts.formCreated(window);
    // Connects with the shared database's settings; the title then gains the registration number
    // that the notary schema holds.
    createAndConnect(window, parts, testdb::settingsFor(db_->connectionName()));
    QVERIFY(window.DM);
    QVERIFY(window.bConnected2DB);
    QCOMPARE(window.windowTitle(), QStringLiteral("Corvane,  Рег.№ 4711"));
    QCOMPARE(window.statusText(0), QString());
    // Panel 1 names the connection; the other three stay empty after a successful connect.
    QCOMPARE(window.statusText(1), db_->connectionName());
    QCOMPARE(window.statusText(2), QString());
    QCOMPARE(window.statusText(3), QString());
    QVERIFY(parts.N8->menuAction()->isVisible());
    window.bFirst = false; // no maximising on activation here
    window.show();
    // The layout must not feed back into the window's size.
    for (int width : {661, 700, 3000, 661}) {
        window.resize(width, 500);
        QCoreApplication::processEvents();
        QCOMPARE(window.width(), width);
        // Every panel follows statusPanelWidth of the requested width, so the panels never push
        // the window wider.
        for (int panel = 0; panel < 4; ++panel)
            QCOMPARE(window.statusPanel(panel)->width(), statusPanelWidth(width));
    }
}

void FrameTest::startupFailure_data() {
    QTest::addColumn<bool>("monitor");
    QTest::addColumn<QString>("name");
    // Two failures for each program: no server to reach, and a server without the database file.
    QTest::newRow("console, no server") << false << testdb::unreachableName();
    QTest::newRow("console, no database file") << false << testdb::connectionName("/nonexistent/Tarvel.FDB");
    QTest::newRow("monitor, no server") << true << testdb::unreachableName();
    QTest::newRow("monitor, no database file") << true << testdb::connectionName("/nonexistent/Tarvel.FDB");
}

void FrameTest::startupFailure() {
    QFETCH(bool, monitor);
    QFETCH(QString, name);
    RecordingBoxes boxes;
    TMainF window(monitor ? monitorInfo() : consoleInfo(), boxes);
    console::ConsoleParts consoleParts;
    monitor::MonitorParts monitorParts;
    // Both parts objects exist so one body serves every row; only the chosen one is attached to
    // the window.
    ProgramParts& parts = monitor ? static_cast<ProgramParts&>(monitorParts) : consoleParts;
    parts.formCreated(window);
    createAndConnect(window, parts, testdb::settingsFor(name));
    // Panel 2 reports the failure, and panel 1, which shows the connection name on success, stays
    // empty.
    QCOMPARE(window.statusText(2), QStringLiteral("Not Connected to DB"));
    QCOMPARE(window.statusText(1), QString());
    QCOMPARE(window.windowTitle(), monitor ? QStringLiteral("Vantrel") : QStringLiteral("Corvane"));
    QVERIFY(!window.bConnected2DB);
    // A failed start shows no plain box; the failure is reported through the status bar and title
    // alone.
    QVERIFY(boxes.texts(BoxKind::Plain).isEmpty());
    if (monitor) {
        // The monitor keeps no data module after a failed connect, while the console keeps one
        // whose database is not connected.
        QVERIFY(!window.DM);
    } else {
        // Only the exit command is left on the menu bar.
        QVERIFY(!consoleParts.N8->menuAction()->isVisible());
        QVERIFY(consoleParts.N2->isVisible());
        QVERIFY(window.DM && !window.DM->IBD.Connected());
    }
}

void FrameTest::monitorWithoutLogTable() {
    testdb::TestDatabase db(QStringLiteral("frame_no_log"));
    // A database with the company table but no log table.
    db.exec(QStringList{QStringLiteral("create table FIRMA (ID integer, NAME varchar(10), GRAD varchar(10))"),
                        QStringLiteral("insert into FIRMA values (55, 'x', 'y')")});
    RecordingBoxes boxes;
    TMainF window(monitorInfo(), boxes);
    monitor::MonitorParts parts;
    parts.formCreated(window);
    createAndConnect(window, parts, testdb::settingsFor(db.connectionName()));
    // The server connection works, yet without the log table the monitor keeps no data module, and
    // panel 2 reports it as not connected.
    QVERIFY(!window.DM);
    QVERIFY(window.bConnected2DB);
    // The registration number in the title is the inserted FIRMA row's ID, 55.
    QCOMPARE(window.windowTitle(), QStringLiteral("Vantrel,  Рег.№ 55"));
    QCOMPARE(window.statusText(1), db.connectionName());
    QCOMPARE(window.statusText(2), QStringLiteral("Not Connected to DB"));
}

void FrameTest::exitClosesWindow() {
    RecordingBoxes boxes;
    TMainF window(consoleInfo(), boxes);
    console::ConsoleParts parts;
    parts.formCreated(window);
    window.show();
    QVERIFY(window.isVisible());
    // Triggering the exit action hides the window.
    parts.N2->trigger();
    QVERIFY(!window.isVisible());
}

void FrameTest::f10OpensTheFirstMenu() {
    RecordingBoxes boxes;
    TMainF window(consoleInfo(), boxes);
    console::ConsoleParts parts;
    parts.formCreated(window);
    window.bFirst = false;
    window.show();
    window.activateWindow();
    // F10 goes to the active window, so the test waits until the window is active before pressing
    // it.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F10);
    QTRY_VERIFY(parts.N8->isVisible());
    // F10 opened N8 as the bar's first menu and made it the active action.
    QCOMPARE(window.menuBar()->activeAction(), parts.N8->menuAction());
    QTest::keyClick(parts.N8, Qt::Key_Escape);
    QTRY_VERIFY(!parts.N8->isVisible());

    // Without the processing menu (no database) only the exit command is left: F10 runs nothing.
    parts.N8->menuAction()->setVisible(false);
    QTest::keyClick(&window, Qt::Key_F10);
    // With the first menu hidden only the exit command is left, and F10 must not trigger it: the
    // window stays open.
    QVERIFY(window.isVisible());
    QVERIFY(!parts.N8->isVisible());

    // The monitor has no menu, and F10 does not give it an empty bar.
    TMainF monitorWindow(monitorInfo(), boxes);
    monitor::MonitorParts monitorParts;
    monitorParts.formCreated(monitorWindow);
    // The monitor's timer is stopped so that no reads run while the keys are handled.
    monitorParts.aTimer->stop();
    monitorWindow.bFirst = false;
    monitorWindow.show();
    monitorWindow.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&monitorWindow));
    QTest::keyClick(&monitorWindow, Qt::Key_F10);
    // The monitor's window still has no menu widget after F10.
    QVERIFY(!monitorWindow.menuWidget());
}

void FrameTest::statusPanelsWhole_data() {
    QTest::addColumn<bool>("monitor");
    QTest::addColumn<QSize>("size");
    QTest::newRow("console, first size") << false << QSize(660, 400);
    QTest::newRow("console, odd width") << false << QSize(661, 333);
    QTest::newRow("console, screen") << false << QSize(1280, 800);
    // Each program kind is checked at its first size, an odd or small size, and a large one.
    QTest::newRow("monitor, first size") << true << QSize(660, 391);
    QTest::newRow("monitor, small") << true << QSize(301, 200);
    QTest::newRow("monitor, wide") << true << QSize(2563, 1017);
}

// Every panel lies inside the bar's strip and the window, its borders drawn in full.
void FrameTest::statusPanelsWhole() {
    QFETCH(bool, monitor);
    QFETCH(QSize, size);
    RecordingBoxes boxes;
    TMainF window(monitor ? monitorInfo() : consoleInfo(), boxes);
    console::ConsoleParts consoleParts;
    monitor::MonitorParts monitorParts;
    if (monitor) {
        monitorParts.formCreated(window);
        monitorParts.aTimer->stop();
    } else {
        consoleParts.formCreated(window);
    }
    window.bFirst = false;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(size);
    QTRY_COMPARE(window.size(), size);
    QCoreApplication::processEvents();
    // The status bar keeps a fixed 21-pixel height at every size.
    QCOMPARE(window.statusBar()->height(), 21);
    for (int i = 0; i < 4; ++i) {
        const QLabel* panel = window.statusPanel(i);
        // The panel's rectangle in window coordinates, for the containment checks below.
        const QRect inWindow(panel->mapTo(&window, QPoint(0, 0)), panel->size());
        // The failure message names the panel and its geometry, so a failing row can be read
        // without a debugger.
        const QString where = QStringLiteral("panel %1 at %2,%3 %4x%5 in %6x%7")
                                  .arg(i)
                                  .arg(inWindow.x())
                                  .arg(inWindow.y())
                                  .arg(inWindow.width())
                                  .arg(inWindow.height())
                                  .arg(window.width())
                                  .arg(window.height());
        QVERIFY2(window.rect().contains(inWindow), qPrintable(where));
        // The panel also lies inside its own parent, so none of its border is clipped there.
        QVERIFY2(panel->parentWidget()->rect().contains(panel->geometry()), qPrintable(where));
        QVERIFY2(window.statusBar()->geometry().contains(inWindow), qPrintable(where));
        QVERIFY2(panel->height() >= 15, qPrintable(where)); // room for a line of text
        // The width follows statusPanelWidth for the window's width, the same rule the console
        // connection test checks.
        QCOMPARE(panel->width(), statusPanelWidth(size.width()));
    }
}

QTEST_MAIN(FrameTest)
#include "test_frame.moc"
