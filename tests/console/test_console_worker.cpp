// The operations run on a thread of their own: the window thread stays in its event loop while
// one runs, takes no input that could start anything, refuses to close, shows the running
// time, and the operation ends as it always did. A termination request during one rolls its
// statement back on the server.

#include "ConsoleHarness.h"
#include "TestDb.h"

#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>

using namespace consoletest;

namespace {

const QString kConvert = QStringLiteral("2.1. <Преминаване към Еврото> - превалутиране");
const QString kConvertSuccess = QStringLiteral("<Преминаване към Еврото> премина УСПЕШНО за 02:03:004");
const QString kStillRunning = QStringLiteral("Операцията още се изпълнява");

} // namespace

class ConsoleWorkerTest : public OperationsTestBase {
    Q_OBJECT
private slots:
    void initTestCase() { setUpDatabase(QStringLiteral("console_worker")); }
    void init() { resetForTest(); }
    void cleanup() { restoreFolder(); }

    void windowThreadRunsOnDuringOperation();
    void nothingStartsWhileOperationRuns();
    void terminationRollsTheStatementBack();

private:
    // Starts 2.1 with its procedure spinning on the server for `ms`, and returns once the
    // server is in it.
    void startSlowConversion(Console& c, int ms);
};

void ConsoleWorkerTest::startSlowConversion(Console& c, int ms) {
    setMode(*db_, QStringLiteral("EURO_CONVERSION"), QStringLiteral("sleep"), QStringLiteral("готово"), ms);
    c.window.show();
    c.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&c.window)); // F10 is the active window's
    c.item(QStringLiteral("N4"))->trigger();
    QVERIFY(c.parts.operationRunning());
    QTRY_COMPARE(calls(), QStringList{QStringLiteral("EURO_CONVERSION(EUR,1)")});
}

void ConsoleWorkerTest::windowThreadRunsOnDuringOperation() {
    Console c(db_->connectionName());
    QList<bool> boxesOnWindowThread;
    c.boxes.onBox = [&](const Box&) {
        boxesOnWindowThread.append(QThread::currentThread() == qApp->thread());
    };
    startSlowConversion(c, 4000);

    // A timer of the window thread goes on firing while the server works.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    QTRY_VERIFY(ticks >= 3);
    QVERIFY(c.parts.operationRunning());
    // The wait cursor is over the window all the while.
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QCOMPARE(c.cursor.depth(), 1);

    // The running operation's name and time, in a panel that is otherwise empty, counting on.
    static const QRegularExpression shown(QStringLiteral("^Изпълнява се (\\d\\d:\\d\\d) – (.*)$"));
    QRegularExpressionMatch m = shown.match(c.window.statusText(3));
    QVERIFY2(m.hasMatch(), qPrintable(c.window.statusText(3)));
    QCOMPARE(m.captured(2), kConvert);
    const QString first = m.captured(1);
    QTRY_VERIFY(shown.match(c.window.statusText(3)).captured(1) > first);
    QVERIFY(c.window.statusText(0).isEmpty());

    c.parts.waitForOperation();
    // It ended as it always did: the same boxes in the same order, each shown by the window
    // thread; the item disabled and ticked; the cursor back; the panel empty again.
    QCOMPARE(kinds(c.boxes), (QStringList{QStringLiteral("confirm"), QStringLiteral("information")}));
    QCOMPARE(c.boxes.texts().at(1), kConvertSuccess);
    QCOMPARE(boxesOnWindowThread, (QList<bool>{true, true}));
    QCOMPARE(c.state(QStringLiteral("N4")), QStringLiteral("dt"));
    QCOMPARE(c.cursor.sets, 1);
    QCOMPARE(c.cursor.restores, 1);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(c.window.statusText(3).isEmpty());
    QCOMPARE(db_->queryString(QStringLiteral("select cast(list(PROC) as varchar(200)) from TEST_EFFECTS")),
             QStringLiteral("EURO_CONVERSION"));
}

void ConsoleWorkerTest::nothingStartsWhileOperationRuns() {
    Console c(db_->connectionName());
    const QString databaseName = c.window.statusText(1);
    startSlowConversion(c, 3000);
    QMenuBar* bar = c.window.menuBar();
    const QPoint menuAt = bar->actionGeometry(c.parts.N8->menuAction()).center();

    // Another item, however it comes: nothing runs.
    c.item(QStringLiteral("N1"))->trigger();
    c.item(QStringLiteral("N31"))->trigger();
    // The menu, by F10 and by the mouse: it does not open.
    QTest::keyClick(&c.window, Qt::Key_F10);
    QTest::qWait(50);
    QVERIFY(!c.parts.N8->isVisible());
    QVERIFY(!bar->activeAction());
    QTest::mouseClick(bar, Qt::LeftButton, {}, menuAt);
    QTest::qWait(50);
    QVERIFY(!c.parts.N8->isVisible());
    QVERIFY(!bar->activeAction());
    // The exit item and the close button: refused, said so, the window stays.
    c.parts.N2->trigger();
    QVERIFY(c.window.isVisible());
    QCOMPARE(c.window.statusText(0), kStillRunning);
    QVERIFY(!c.window.close());
    QVERIFY(c.window.isVisible());
    QVERIFY(c.parts.operationRunning());

    c.parts.waitForOperation();
    QCOMPARE(calls(), QStringList{QStringLiteral("EURO_CONVERSION(EUR,1)")});
    QCOMPARE(kinds(c.boxes), (QStringList{QStringLiteral("confirm"), QStringLiteral("information")}));
    QCOMPARE(c.boxes.texts().at(1), kConvertSuccess);
    // Afterwards all is as before: the ticked item stays so, the others are offered, the
    // status bar has only the database, and the menu and the exit work again.
    QCOMPARE(c.state(QStringLiteral("N4")), QStringLiteral("dt"));
    for (const char* other : {"N1", "N5", "N31"})
        QCOMPARE(c.state(QString::fromLatin1(other)), QStringLiteral("eu"));
    QCOMPARE(c.window.statusText(0), QString());
    QCOMPARE(c.window.statusText(1), databaseName);
    QCOMPARE(c.window.statusText(3), QString());
    QTest::keyClick(&c.window, Qt::Key_F10);
    QTRY_VERIFY(c.parts.N8->isVisible());
    QTest::keyClick(c.parts.N8, Qt::Key_Escape);
    QTRY_VERIFY(!c.parts.N8->isVisible());
    QTest::mouseClick(bar, Qt::LeftButton, {}, menuAt);
    QTRY_VERIFY(c.parts.N8->isVisible());
    c.parts.N8->hide();
    c.parts.N2->trigger();
    QVERIFY(!c.window.isVisible());
}

void ConsoleWorkerTest::terminationRollsTheStatementBack() {
    // Operation 3 asks nothing first; its procedure does its work, then spins on the server.
    setMode(*db_, QStringLiteral("EURO_TROUBLESHOOTER"), QStringLiteral("spin"), QStringLiteral("готово"),
            60000);
    QProcess console;
    console.setProgram(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("console_probe")));
    console.setArguments({db_->connectionName()});
    console.setWorkingDirectory(dir_->path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CONSOLE_PROBE_ITEM"), QStringLiteral("N31"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    console.setProcessEnvironment(environment);
    console.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    console.start();
    QVERIFY(console.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(calls(), QStringList{QStringLiteral("EURO_TROUBLESHOOTER()")}, 30000);

    // The path a signal takes: the event loop asked to end, the statement cancelled.
    QCOMPARE(::kill(static_cast<pid_t>(console.processId()), SIGTERM), 0);
    QVERIFY(console.waitForFinished(15000));
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.exitCode(), 0);
    // The window and the data module went only after the operation had stopped.
    QCOMPARE(QString::fromLocal8Bit(console.readAllStandardOutput()).trimmed(),
             QStringLiteral("window goes: no operation runs"));
    const QString attachments = QStringLiteral(
        "select count(*) from MON$ATTACHMENTS where MON$REMOTE_PROCESS containing 'console_probe'");
    QTRY_COMPARE_WITH_TIMEOUT(db_->queryInt(attachments), qint64(0), 10000);
    // The procedure's work is undone, and nothing of the template stage began.
    QCOMPARE(db_->queryInt(QStringLiteral("select count(*) from TEST_EFFECTS")), qint64(0));
    QCOMPARE(replaced(), QStringList{});
    QCOMPARE(QDir(dir_->filePath(QStringLiteral("Backup"))).entryList({QStringLiteral("B_*")}),
             QStringList{});
}

QTEST_MAIN(ConsoleWorkerTest)
#include "test_console_worker.moc"
