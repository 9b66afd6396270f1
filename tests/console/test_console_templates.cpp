// The template stage of operations 1 and 3 through the console's real window and menu, and the
// console with its server gone: which templates are replaced, the messages, and N1's state.

#include "ConsoleHarness.h"
#include "TestDb.h"
#include "app/core/SystemReason.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <functional>
#include <memory>

using namespace consoletest;
using testdb::TestDatabase;

// Same setup pattern as the procedure tests, on its own database "console_templates". init and
// cleanup bracket each row, so a file removed or a Backup file written by one row is gone before
// the next.
class ConsoleTemplateStageTest : public OperationsTestBase {
    Q_OBJECT
private slots:
    void initTestCase() { setUpDatabase(QStringLiteral("console_templates")); }
    void init() { resetForTest(); }
    void cleanup() { restoreFolder(); }

    void templateStage_data();
    void templateStage();
    void failedPreparationCanBeRunAgain();
    void serverStoppedBeforeOperations();
};

// The fault column selects the set-up. "missing X" deletes X.fr3, "locked X" makes the server
// refuse the post of report X, and "Backup file" puts a plain file where the Backup folder goes.
void ConsoleTemplateStageTest::templateStage_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("fault");
    // Of the template stage; empty: none. %1 the missing file, %2 the system's reason,
    // %3 the server's text, %4 the Backup folder.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("replaced");
    QTest::addColumn<QString>("n1After");
    const QString file = QStringLiteral("Файлът %1 не може да бъде отворен: %2");
    // With no fault, N1 replaces all of kTemplates and ends in state "dt".
    QTest::newRow("1: all pass") << "N1"
                                 << ""
                                 << "" << kTemplates << "dt";
    // Names are processed in the order BILLBEFORE, INVOICE, IORDER, EORDER. A missing file stops
    // the stage at that name, keeping those before it: BILLBEFORE missing leaves nothing replaced,
    // while EORDER missing leaves the first three.
    QTest::newRow("1: BILLBEFORE missing")
        << "N1"
        << "missing BILLBEFORE" << QStringLiteral("НЕУСПЕШНО изпълнение\r") + file << QStringList{} << "eu";
    QTest::newRow("1: EORDER missing") << "N1"
                                       << "missing EORDER" << QStringLiteral("НЕУСПЕШНО изпълнение\r") + file
                                       << QStringList{"BILLBEFORE", "INVOICE", "IORDER"} << "eu";
    // A failed post is shown by the replacement itself, which goes on with the next name; the
    // operation is not done, so N1 stays offered.
    QTest::newRow("1: post of INVOICE fails")
        << "N1"
        << "locked INVOICE" << QStringLiteral("НЕУСПЕШНО изпълнение\r%3")
        << QStringList{"BILLBEFORE", "IORDER", "EORDER"} << "eu";
    // For N31 a refused post of IORDER still lets EORDER be replaced, and N1 is not affected.
    QTest::newRow("3: post of IORDER fails")
        << "N31"
        << "locked IORDER" << QStringLiteral("НЕУСПЕШНО изпълнение\r%3") << QStringList{"EORDER"} << "eu";
    // When the folder cannot be made, nothing at all is replaced, and the message names the path
    // where Backup should be.
    QTest::newRow("1: Backup is a file")
        << "N1"
        << "Backup file"
        << QStringLiteral(
               "НЕУСПЕШНО изпълнение\rПапката за архивни копия %4 липсва и не може да бъде създадена")
        << QStringList{} << "eu";
    // N31 reports template faults under a LoadReport header, not the N1 header. IORDER, which
    // comes before EORDER, stays replaced.
    QTest::newRow("3: EORDER missing")
        << "N31"
        << "missing EORDER" << QStringLiteral("Грешка при изпълнение на LoadReport\r") + file
        << QStringList{"IORDER"} << "eu";
    QTest::newRow("3: Backup is a file")
        << "N31"
        << "Backup file"
        << QStringLiteral(
               "Грешка при изпълнение на LoadReport\rПапката за архивни копия %4 липсва и не може да бъде "
               "създадена")
        << QStringList{} << "eu";
}

void ConsoleTemplateStageTest::templateStage() {
    QFETCH(QString, item);
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(QStringList, replaced);
    QFETCH(QString, n1After);
    QString missingPath, serverText;
    // "missing " is 8 characters, so mid(8) gives the name: "missing EORDER" removes EORDER.fr3 in
    // the working folder.
    if (fault.startsWith(QLatin1String("missing "))) {
        missingPath = dir_->filePath(fault.mid(8) + QStringLiteral(".fr3"));
        QVERIFY(QFile::remove(missingPath));
    } else if (fault.startsWith(QLatin1String("locked "))) {
        // "locked " is 7 characters, so id is the report ID, e.g. "INVOICE".
        const QString id = fault.mid(7);
        db_->exec(
            QStringLiteral("insert into TEST_LOCKED_REPORTS values ('%1', 'Записът е заключен')").arg(id));
        // Runs the same kind of update the stage will run, so %3 is the server's exact refusal
        // text for that row.
        serverText =
            serverError(*db_, QStringLiteral("update REPORTS set DESCR = 'x' where ID = '%1'").arg(id));
    } else if (fault == QLatin1String("Backup file")) {
        // A regular file named Backup blocks the folder from being created.
        writeFile(dir_->filePath(QStringLiteral("Backup")), "not a folder");
    }

    Console c(db_->connectionName());
    c.run(item);

    QStringList texts = c.boxes.texts();
    QVERIFY(texts.size() >= 1);
    // The procedure stage always succeeds here, so its information box comes first. Dropping it
    // leaves only the template stage's boxes, at most one per row.
    QCOMPARE(c.boxes.boxes.first().kind, BoxKind::Information); // the procedure stage went well
    texts.removeFirst();
    QStringList expected;
    if (!message.isEmpty()) {
        QString text = message;
        // Placeholders are filled from what this row set up. %2 is the system reason for ENOENT,
        // which is what a deleted template file yields.
        text.replace(QStringLiteral("%1"), missingPath)
            .replace(QStringLiteral("%2"), app::systemReason(ENOENT))
            .replace(QStringLiteral("%3"), serverText)
            .replace(QStringLiteral("%4"), dir_->filePath(QStringLiteral("Backup")));
        expected.append(text);
    }
    QCOMPARE(texts, expected);
    QVERIFY(!c.cursorAtBoxes.contains(QStringLiteral("wait")));
    // Still one set: only the procedure stage uses the wait cursor, so none is set for the
    // template stage.
    QCOMPARE(c.cursor.sets, 1); // the template stage leaves the cursor alone
    QCOMPARE(this->replaced(), replaced);
    QCOMPARE(c.state(QStringLiteral("N1")), n1After);
    QCOMPARE(c.state(QStringLiteral("N31")), QStringLiteral("eu"));
    QVERIFY(!c.item(QStringLiteral("N31"))->isCheckable());
    // A refused post leaves exactly one B_<ID>_* backup of that report behind in Backup.
    if (fault.startsWith(QLatin1String("locked "))) // the backup of the refused one stays
        QCOMPARE(QDir(dir_->filePath(QStringLiteral("Backup")))
                     .entryList({QStringLiteral("B_%1_*").arg(fault.mid(7))})
                     .size(),
                 1);
}

// A failed procedure leaves N1 "eu", so the same item can be run again. The second run succeeds,
// ticks it, and repeats the identical call.
void ConsoleTemplateStageTest::failedPreparationCanBeRunAgain() {
    setMode(*db_, QStringLiteral("EURO_READINESS"), QStringLiteral("fail"), QStringLiteral("Неуспех"));
    Console c(db_->connectionName());
    c.run(QStringLiteral("N1"));
    QCOMPARE(c.state(QStringLiteral("N1")), QStringLiteral("eu"));
    setMode(*db_, QStringLiteral("EURO_READINESS"), QStringLiteral("ok"));
    c.run(QStringLiteral("N1"));
    QCOMPARE(c.state(QStringLiteral("N1")), QStringLiteral("dt"));
    QCOMPARE(c.boxes.texts().last(),
             QStringLiteral("Актуализацията <ПОДГОТОВКА ЗА ЕВРО> премина УСПЕШНО за 02:03:004"));
    QCOMPARE(calls(), (QStringList{"EURO_READINESS(1,1)", "EURO_READINESS(1,1)"}));
}

void ConsoleTemplateStageTest::serverStoppedBeforeOperations() {
    // A server of this test's own; the shared one must keep running for the other tests.
    const QString script = qEnvironmentVariable("FB_SERVER_SCRIPT");
    // An empty script path would make every start and stop fail, so the test stops here.
    QVERIFY(!script.isEmpty());
    const QByteArray sharedRoot = qgetenv("FB_TEST_ROOT");
    // A separate root, e.g. the shared root plus "-console-stop", keeps this server apart from the
    // shared one.
    const QString root = QString::fromLocal8Bit(sharedRoot) + QStringLiteral("-console-stop");
    auto runScript = [&](const QStringList& args) {
        QProcess p;
        p.start(script, args);
        // True only if the script ends normally with exit code 0 within 60 s.
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    // The destructor runs on every way out of this function, including a failed QVERIFY's early
    // return. It restores FB_TEST_ROOT and stops this test's server.
    struct Restore {
        std::function<void()> f;
        ~Restore() { f(); }
    } restore{[&] {
        qputenv("FB_TEST_ROOT", sharedRoot);
        runScript({QStringLiteral("stop"), root});
    }};
    QVERIFY(runScript({QStringLiteral("start"), root, QStringLiteral("auto")}));
    // The test database support finds its server through FB_TEST_ROOT.
    qputenv("FB_TEST_ROOT", root.toLocal8Bit());
    TestDatabase db(QStringLiteral("console_stop"));
    db.createNotarySchema();
    installProcedures(db);

    Console c(db.connectionName());
    QVERIFY(c.window.bConnected2DB);
    c.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c.window));
    // The server stops only after the window is connected and shown, so every step below meets a
    // server that has gone away mid-session.
    QVERIFY(runScript({QStringLiteral("stop"), root}));

    struct Step {
        const char* item;
        QStringList prefixes; // of the failure boxes, in order
    };
    // Each step lists the failure prefixes in the order its boxes appear. N31 and N1 fail twice:
    // once in the procedure stage and once in the template stage that still follows.
    const Step steps[] = {
        {"N4", {QStringLiteral("Грешка при изпълнение на EURO_CONVERSION: \r")}},
        {"N31",
         {QStringLiteral("Грешка при изпълнение на EURO_TROUBLESHOOTER: \r"),
          QStringLiteral("Грешка при изпълнение на LoadReport\r")}},
        {"N1",
         {QStringLiteral("Грешка при изпълнение на EURO_READINESS: "),
          QStringLiteral("НЕУСПЕШНО изпълнение\r")}},
        {"N4", {QStringLiteral("Грешка при изпълнение на EURO_CONVERSION: \r")}}, // reports again
    };
    for (const Step& step : steps) {
        c.boxes.boxes.clear();
        c.run(QString::fromLatin1(step.item));
        QStringList texts = c.boxes.texts();
        // The confirm box of N4 is not a failure, so it is dropped before the count is compared.
        if (!c.boxes.boxes.isEmpty() && c.boxes.boxes.first().kind == BoxKind::Confirm)
            texts.removeFirst();
        QCOMPARE(texts.size(), step.prefixes.size());
        for (int i = 0; i < texts.size(); ++i) {
            QVERIFY2(texts[i].startsWith(step.prefixes[i]), qPrintable(texts[i]));
            // The box must be more than 5 characters longer than its prefix, which shows that a
            // reason was appended, not just the header.
            QVERIFY2(texts[i].size() > step.prefixes[i].size() + 5, qPrintable(texts[i])); // a reason follows
        }
        QCOMPARE(c.state(QString::fromLatin1(step.item)), QStringLiteral("eu"));
        QVERIFY(!QApplication::overrideCursor());
        // After each failure the cursor stack is back to zero, so no set was left without its
        // restore.
        QCOMPARE(c.cursor.depth(), 0);
    }
    // Still a working window: the exit item closes it.
    QVERIFY(c.window.isVisible());
    // After all the failures the exit item still works and closes the window.
    c.parts.N2->trigger();
    QVERIFY(!c.window.isVisible());
}

QTEST_MAIN(ConsoleTemplateStageTest)
#include "test_console_templates.moc"
