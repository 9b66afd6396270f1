// Without the client library: where it is looked for, and what the data module and the
// start-up block do when it cannot be loaded. This process never loads it (the library is
// loaded once per process), so it names a missing file before anything else runs.

#include "TestDb.h"
#include "app/MainWindow.h"
#include "app/QtMessageBoxes.h"
#include "app/Startup.h"
#include "console/ConsoleParts.h"
#include "data/DataModule.h"
#include "data/client/ClientLibrary.h"
#include "data/client/DbError.h"
#include "monitor/MonitorParts.h"

#include <QMenu>
#include <QTest>

using namespace fb;
using detail::ClientLibrary;

namespace {
const QString kMissing = QStringLiteral("/nonexistent/libfbclient.so.2");
} // namespace

class ClientLibraryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void candidates_data();
    void candidates();
    void dataModuleCannotBeCreated_data();
    void dataModuleCannotBeCreated();
    void programsStartWithoutDatabase_data();
    void programsStartWithoutDatabase();
};

void ClientLibraryTest::initTestCase() {
    qputenv(ClientLibrary::kOverrideVariable, kMissing.toLocal8Bit());
}

void ClientLibraryTest::candidates_data() {
    QTest::addColumn<QString>("firebird");
    QTest::addColumn<QString>("override");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("usual names") << ""
                                 << "" << QStringList{"libfbclient.so.2", "libfbclient.so"};
    QTest::newRow("installation first")
        << "/opt/firebird/"
        << ""
        << QStringList{"/opt/firebird/lib/libfbclient.so.2", "/opt/firebird/lib/libfbclient.so",
                       "libfbclient.so.2", "libfbclient.so"};
    QTest::newRow("named file alone")
        << "/opt/firebird"
        << "/srv/fb/libfbclient.so.3.0.11" << QStringList{"/srv/fb/libfbclient.so.3.0.11"};
}

void ClientLibraryTest::candidates() {
    QFETCH(QString, firebird);
    QFETCH(QString, override);
    QFETCH(QStringList, expected);
    QCOMPARE(ClientLibrary::candidates({{}, firebird, {}}, override), expected);
}

void ClientLibraryTest::dataModuleCannotBeCreated_data() {
    QTest::addColumn<bool>("monitor");
    QTest::newRow("console") << false;
    QTest::newRow("monitor") << true;
}

void ClientLibraryTest::dataModuleCannotBeCreated() {
    QFETCH(bool, monitor);
    // Twice: a failed search is not forgotten, and the error stays the same.
    for (int attempt = 0; attempt < 2; ++attempt) {
        testdb::RecordingWindow window;
        try {
            TDM dm(monitor ? testdb::kMonitorNeeds : testdb::kConsoleNeeds, window,
                   testdb::settingsFor(QStringLiteral("127.0.0.1:/nowhere/Tarvel.FDB")));
            QFAIL("the data module was created without the client library");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(kMissing), qPrintable(e.message()));
        }
        // No connection was attempted.
        QCOMPARE(window.connectedSetFalse, 0);
    }
}

void ClientLibraryTest::programsStartWithoutDatabase_data() {
    QTest::addColumn<bool>("monitor");
    QTest::newRow("console") << false;
    QTest::newRow("monitor") << true;
}

void ClientLibraryTest::programsStartWithoutDatabase() {
    QFETCH(bool, monitor);
    app::QtMessageBoxes boxes; // none may open: a box would hold the test until its time-out
    app::TMainF window({monitor ? QStringLiteral("Vantrel") : QStringLiteral("Corvane"), QStringLiteral("1"),
                        monitor ? app::ProgramKind::Monitor : app::ProgramKind::Console},
                       boxes);
    console::ConsoleParts consoleParts;
    monitor::MonitorParts monitorParts;
    app::ProgramParts& parts = monitor ? static_cast<app::ProgramParts&>(monitorParts) : consoleParts;
    parts.formCreated(window);
    app::createAndConnect(window, parts,
                          testdb::settingsFor(QStringLiteral("127.0.0.1:/nowhere/Tarvel.FDB")));
    QVERIFY(!window.DM);
    QCOMPARE(window.statusText(2), QStringLiteral("Not Connected to DB"));
    QCOMPARE(window.statusText(1), QString());
    QVERIFY(!window.bConnected2DB);
    if (!monitor)
        QVERIFY(!consoleParts.N8->menuAction()->isVisible()); // "Обработки" hidden
    // The window comes up and runs on.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.isVisible());
    QCOMPARE(window.statusText(2), QStringLiteral("Not Connected to DB"));
}

QTEST_MAIN(ClientLibraryTest)
#include "test_client_library.moc"
