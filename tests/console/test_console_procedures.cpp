// The menu and the procedure stage of the four operations, driven through the console's real
// window and menu against the test server: the exact texts, the cursor and the items' state.

#include "ConsoleHarness.h"
#include "TestDb.h"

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

namespace {

// Shared ending of the confirm box text for N4 and N5: success and answeredNo build each question
// as the item's heading plus this tail. Its lines are separated by '\r', as in every box text
// these tests compare.
const QString kConfirmTail =
    QStringLiteral("\rИзпълнява се след 01.01.2026.\rНаправихте ли АРХИВ?\r\rПотвърдете внимателно");
// Text of the extra plain box that only N5 shows. It comes after its information box, so success
// expects it third, with the item's state already "dt" when it appears.
const QString kNotice = QStringLiteral("Свържете се с ЗЕЛТРОН за нулиране на данните");

} // namespace

// QTest calls init before each test function and cleanup after it. Every function therefore starts
// from what resetForTest sets up, and whatever restoreFolder undoes does not carry over from one
// data row to the next.
class ConsoleProceduresTest : public OperationsTestBase {
    Q_OBJECT
private slots:
    // Runs once before all functions, so every row of every function shares the one database named
    // "console_procedures".
    void initTestCase() { setUpDatabase(QStringLiteral("console_procedures")); }
    void init() { resetForTest(); }
    void cleanup() { restoreFolder(); }

    void menuAsDesigned();
    void success_data();
    void success();
    void procedureFailure_data();
    void procedureFailure();
    void answeredNo_data();
    void answeredNo();
    void checkShowsTheCorrections_data();
    void checkShowsTheCorrections();
    void realElapsedTimeAndMouseClick();
};

// Checks the shape of the N8 menu and the bar as a new window shows them. No item is run, so every
// item is in its first state.
void ConsoleProceduresTest::menuAsDesigned() {
    Console c(db_->connectionName());
    QVERIFY(c.window.bConnected2DB);
    QVERIFY(c.parts.N8->menuAction()->isVisible());
    QCOMPARE(c.parts.N8->title(), QStringLiteral("Обработки"));
    const QList<QAction*> actions = c.parts.N8->actions();
    QStringList names, captions;
    // Separators are recorded as "-" in captions, so the caption comparison below also fixes where
    // they sit. They skip the per-item checks, which apply only to real items.
    for (QAction* a : actions) {
        names.append(a->objectName());
        captions.append(a->isSeparator() ? QStringLiteral("-") : a->text());
        if (a->isSeparator())
            continue;
        // Every real item starts enabled, with no shortcut and no icon, before any operation has
        // run.
        QVERIFY(a->isEnabled());
        // Unticked and not checkable: nothing, not even an empty box, is drawn beside it.
        QVERIFY(!a->isCheckable());
        QVERIFY(!a->isChecked());
        QVERIFY(a->shortcut().isEmpty());
        QVERIFY(a->icon().isNull());
    }
    // Separators carry object names too: N3 and N7 line up with the two "-" entries, which leaves
    // N1, N4, N5 and N31 as the four operations.
    QCOMPARE(names, (QStringList{"N1", "N3", "N4", "N5", "N7", "N31"}));
    QCOMPARE(captions, (QStringList{QStringLiteral("1. <Подготовка за въвеждане на Еврото>"), "-",
                                    QStringLiteral("2.1. <Преминаване към Еврото> - превалутиране"),
                                    QStringLiteral("2.2. <Преминаване към Еврото> - нова БД"), "-",
                                    QStringLiteral("3. <Проверка на данните> след преминаване към Евро")}));
    // The bar holds exactly two entries, N8's menu first and then the exit action N2, whose
    // caption carries an & mnemonic.
    const QList<QAction*> bar = c.window.menuBar()->actions();
    QCOMPARE(bar.size(), 2);
    QCOMPARE(bar.at(0), c.parts.N8->menuAction());
    QCOMPARE(bar.at(1)->objectName(), QStringLiteral("N2"));
    QCOMPARE(bar.at(1)->text(), QStringLiteral("&Изход"));
}

// One row per operation. For row "2.2" the item's state is read at each of its three boxes, giving
// "eu", "eu", "dt": the item is ticked only once the success box has gone.
void ConsoleProceduresTest::success_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("states"); // of the item as each box came up
    QTest::addColumn<QString>("stateAfter");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QStringList>("templates");
    const QString p1 = QStringLiteral("<Преминаване към Еврото> - превалутиране.");
    const QString p2 = QStringLiteral("<Преминаване към Еврото> - нова БД.");
    // N1 asks nothing, so there is a single box, and kTemplates are replaced after it. The fixed
    // elapsed text comes from the Console's own stopwatch; realElapsedTimeAndMouseClick swaps in a
    // real one and then checks only a range.
    QTest::newRow("1") << "N1"
                       << QStringList{QStringLiteral(
                              "Актуализацията <ПОДГОТОВКА ЗА ЕВРО> премина УСПЕШНО за 02:03:004")}
                       << QStringList{"eu"} << "dt"
                       << "EURO_READINESS(1,1)" << kTemplates;
    // 2.1 differs from 2.2 only in the call's second argument, 1 here and 0 there, and in the
    // notice box 2.2 adds. Neither replaces any template.
    QTest::newRow("2.1") << "N4"
                         << QStringList{p1 + kConfirmTail,
                                        QStringLiteral(
                                            "<Преминаване към Еврото> премина УСПЕШНО за 02:03:004")}
                         << QStringList{"eu", "eu"} << "dt"
                         << "EURO_CONVERSION(EUR,1)" << QStringList{};
    // The notice comes after the success message and after the item has been ticked.
    QTest::newRow("2.2") << "N5"
                         << QStringList{p2 + kConfirmTail,
                                        QStringLiteral(
                                            "<Преминаване към Еврото> премина УСПЕШНО за 02:03:004"),
                                        kNotice}
                         << QStringList{"eu", "eu", "dt"} << "dt"
                         << "EURO_CONVERSION(EUR,0)" << QStringList{};
    // N31 succeeds but stays "eu". Its box ends with the procedure's answer after the corrections
    // label, here the answer passed to setMode, and it replaces only IORDER and EORDER.
    QTest::newRow("3")
        << "N31"
        << QStringList{QStringLiteral(
               "<Проверка на данните> премина УСПЕШНО за 02:03:004\rКорекции: отговор на процедурата")}
        << QStringList{"eu"} << "eu"
        << "EURO_TROUBLESHOOTER()" << QStringList{QStringLiteral("IORDER"), QStringLiteral("EORDER")};
}

void ConsoleProceduresTest::success() {
    QFETCH(QString, item);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, states);
    QFETCH(QString, stateAfter);
    QFETCH(QString, call);
    QFETCH(QStringList, templates);
    // Puts the item's procedure in "ok" mode with the given answer. Row "3" expects this answer
    // verbatim at the end of its box.
    setMode(*db_, handlerOf(item), QStringLiteral("ok"), QStringLiteral("отговор на процедурата"));

    Console c(db_->connectionName());
    QStringList statesAtBoxes;
    // Called as each box comes up, before it is answered. It samples the item's state for the
    // "states" column and checks that no override cursor is in force while the user looks at a
    // box.
    c.boxes.onBox = [&](const Box&) {
        statesAtBoxes.append(c.state(item));
        QVERIFY(!QApplication::overrideCursor());
    };
    c.run(item);

    QCOMPARE(c.boxes.texts(), texts);
    // Expected box kinds follow from the item. N1 and N31 give just information; N4 gives confirm
    // then information; N5 gives confirm, information, plain.
    const bool asks = item == QLatin1String("N4") || item == QLatin1String("N5");
    QStringList expectedKinds{QStringLiteral("information")};
    if (asks)
        expectedKinds.prepend(QStringLiteral("confirm"));
    if (item == QLatin1String("N5"))
        expectedKinds.append(QStringLiteral("plain"));
    QCOMPARE(kinds(c.boxes), expectedKinds);
    QCOMPARE(statesAtBoxes, states);
    QCOMPARE(c.state(item), stateAfter);
    // The tick comes with the disable; N31 never gets one, nor a box for one.
    QCOMPARE(c.item(item)->isCheckable(), stateAfter == QLatin1String("dt"));
    QVERIFY(!c.item(QStringLiteral("N31"))->isCheckable());
    QCOMPARE(calls(), QStringList{call});
    // Committed: another connection sees what the procedure did.
    QCOMPARE(db_->queryString(QStringLiteral("select cast(list(PROC) as varchar(200)) from TEST_EFFECTS")),
             handlerOf(item));
    QCOMPARE(replaced(), templates);
    // The Backup folder exists only when some template was replaced. Rows "2.1" and "2.2", with
    // empty templates, expect none.
    QCOMPARE(QFileInfo(dir_->filePath(QStringLiteral("Backup"))).isDir(), !templates.isEmpty());
    // One cursor set, one restore and one stopwatch start per run, even for N5 with its three
    // boxes.
    QCOMPARE(c.cursor.sets, 1);
    QCOMPARE(c.cursor.restores, 1);
    QCOMPARE(c.stopwatch.starts, 1);
    // The other items are untouched.
    for (const char* other : {"N1", "N4", "N5", "N31"})
        if (item != QLatin1String(other))
            QCOMPARE(c.state(QString::fromLatin1(other)), QStringLiteral("eu"));
}

// The prefix decides where the server's text starts. For EURO_READINESS it follows on the same
// line; for the other procedures it starts after a '\r'.
void ConsoleProceduresTest::procedureFailure_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("prefix"); // the server's text follows
    QTest::addColumn<QStringList>("templates");
    QTest::newRow("1: same line") << "N1" << QStringLiteral("Грешка при изпълнение на EURO_READINESS: ")
                                  << kTemplates;
    QTest::newRow("2.1: next line") << "N4" << QStringLiteral("Грешка при изпълнение на EURO_CONVERSION: \r")
                                    << QStringList{};
    QTest::newRow("2.2: next line") << "N5" << QStringLiteral("Грешка при изпълнение на EURO_CONVERSION: \r")
                                    << QStringList{};
    QTest::newRow("3: next line") << "N31"
                                  << QStringLiteral("Грешка при изпълнение на EURO_TROUBLESHOOTER: \r")
                                  << QStringList{QStringLiteral("IORDER"), QStringLiteral("EORDER")};
}

void ConsoleProceduresTest::procedureFailure() {
    QFETCH(QString, item);
    QFETCH(QString, prefix);
    QFETCH(QStringList, templates);
    // "fail" mode makes the procedure raise with this text. serverError then obtains the exact
    // text the server gives for the same call, so the box must carry it unchanged after the
    // prefix.
    setMode(*db_, handlerOf(item), QStringLiteral("fail"), QStringLiteral("Липсва курс за валута „EUR“"));

    Console c(db_->connectionName());
    c.run(item);

    const QString serverText = serverError(*db_, callOf(item));
    QVERIFY(serverText.contains(QStringLiteral("Липсва курс за валута „EUR“")));
    // N4 and N5 open with a confirm box that the harness answers so the call goes ahead, which
    // gives first = 1. N1 and N31 give first = 0.
    const int first = c.boxes.boxes.first().kind == BoxKind::Confirm ? 1 : 0;
    QCOMPARE(c.boxes.texts().mid(first), QStringList{prefix + serverText});
    QCOMPARE(c.boxes.boxes.at(first).kind, BoxKind::Plain);
    // No box may appear while the wait cursor is set, even the failure box.
    QVERIFY(!c.cursorAtBoxes.contains(QStringLiteral("wait")));
    QCOMPARE(c.cursor.sets, 1);
    QCOMPARE(c.cursor.restores, 1);
    // Still offered; the template stage of 1 and 3 has run all the same, but 1 is not ticked.
    QCOMPARE(c.state(item), QStringLiteral("eu"));
    QCOMPARE(replaced(), templates);
    // Zero rows in TEST_EFFECTS means the failed procedure's work was not committed.
    QCOMPARE(db_->queryInt(QStringLiteral("select count(*) from TEST_EFFECTS")), 0);
    QVERIFY(c.window.DM->IBT.Active());
}

void ConsoleProceduresTest::answeredNo_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("question");
    QTest::newRow("2.1") << "N4"
                         << QStringLiteral("<Преминаване към Еврото> - превалутиране.") + kConfirmTail;
    QTest::newRow("2.2") << "N5" << QStringLiteral("<Преминаване към Еврото> - нова БД.") + kConfirmTail;
}

// The single false answer refuses the confirm box. Nothing follows it: no cursor change, no
// stopwatch, no server call, and the item stays "eu".
void ConsoleProceduresTest::answeredNo() {
    QFETCH(QString, item);
    QFETCH(QString, question);
    Console c(db_->connectionName());
    c.boxes.answers = {false};
    c.run(item);
    QCOMPARE(c.boxes.texts(), QStringList{question});
    QCOMPARE(c.boxes.boxes.first().kind, BoxKind::Confirm);
    QCOMPARE(c.cursor.sets, 0);
    QCOMPARE(c.cursor.restores, 0);
    QCOMPARE(c.stopwatch.starts, 0);
    QCOMPARE(calls(), QStringList{});
    QCOMPARE(c.state(item), QStringLiteral("eu"));
}

// In "norow" the procedure returns no row, so the answer set for it never reaches the box. "null"
// returns a row with NULL. Both leave the text after the label empty.
void ConsoleProceduresTest::checkShowsTheCorrections_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("shown"); // after "Корекции: "
    QTest::newRow("text") << "ok" << QStringLiteral("Коригирани 3 записа; виж EURO_LOG")
                          << "Коригирани 3 записа; виж EURO_LOG";
    QTest::newRow("no row") << "norow" << QStringLiteral("не се показва") << "";
    QTest::newRow("NULL") << "null" << QString() << "";
}

void ConsoleProceduresTest::checkShowsTheCorrections() {
    QFETCH(QString, mode);
    QFETCH(QString, answer);
    QFETCH(QString, shown);
    setMode(*db_, QStringLiteral("EURO_TROUBLESHOOTER"), mode, answer);
    Console c(db_->connectionName());
    // Repeatable: every run succeeds the same way and replaces the templates again.
    for (int run = 0; run < 2; ++run)
        c.run(QStringLiteral("N31"));
    const QString text =
        QStringLiteral("<Проверка на данните> премина УСПЕШНО за 02:03:004\rКорекции: ") + shown;
    // Both runs show the same text, so nothing of the first run's answer leaks into the second.
    QCOMPARE(c.boxes.texts(), (QStringList{text, text}));
    QCOMPARE(c.state(QStringLiteral("N31")), QStringLiteral("eu"));
    // Two runs each back up IORDER and EORDER, which gives 2 × 2 = 4 files. Earlier backups are
    // kept alongside the new ones, not overwritten.
    QCOMPARE(QDir(dir_->filePath(QStringLiteral("Backup"))).entryList(QDir::Files).size(), 4);
}

// The procedure sleeps for 1200 ms so that a real stopwatch must measure at least that much.
void ConsoleProceduresTest::realElapsedTimeAndMouseClick() {
    setMode(*db_, QStringLiteral("EURO_TROUBLESHOOTER"), QStringLiteral("sleep"), QStringLiteral("готово"),
            1200);
    Console c(db_->connectionName());
    // Replaces the Console's stopwatch for this run only. The elapsed text is then real time, not
    // the fixed one the other functions compare.
    console::MonotonicStopwatch real;
    c.parts.stopwatch = &real;
    c.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c.window));

    // Through the menu as a mouse would: open "Обработки", click item 3.
    c.parts.N8->popup(c.window.mapToGlobal(QPoint(0, 0)));
    QVERIFY(QTest::qWaitForWindowExposed(c.parts.N8));
    // The pointer glides onto the item first, as a hand moves it: newer menus ignore the first
    // few moves after they open, and take a release only on the item the pointer is on.
    const QPoint item = c.parts.N8->actionGeometry(c.parts.N31).center();
    // Nine moves, from 8 pixels right of the item's centre onto it.
    for (int dx = 8; dx >= 0; --dx)
        QTest::mouseMove(c.parts.N8, item + QPoint(dx, 0));
    // Retries until the menu highlights N31, so the click below lands on an active item.
    QTRY_COMPARE(c.parts.N8->activeAction(), c.parts.N31);
    QTest::mouseClick(c.parts.N8, Qt::LeftButton, {}, item);
    // The operation runs off the click, so the test waits for its one box rather than checking
    // straight away.
    QTRY_COMPARE(c.boxes.boxes.size(), 1);
    c.parts.waitForOperation(); // its template stage follows, and `real` goes before `c`

    static const QRegularExpression re(QStringLiteral(
        "^<Проверка на данните> премина УСПЕШНО за (\\d\\d):(\\d\\d):(\\d\\d\\d)\rКорекции: готово$"));
    const QRegularExpressionMatch m = re.match(c.boxes.texts().first());
    QVERIFY2(m.hasMatch(), qPrintable(c.boxes.texts().first()));
    // The groups are minutes, seconds and milliseconds: "00:01:250" gives (0·60 + 1)·1000 + 250 =
    // 1250 ms. That must be at least the 1200 ms sleep and below a minute.
    const int ms = (m.captured(1).toInt() * 60 + m.captured(2).toInt()) * 1000 + m.captured(3).toInt();
    QVERIFY2(ms >= 1200 && ms < 60000, qPrintable(QString::number(ms)));
    QCOMPARE(c.cursor.sets, 1);
    QCOMPARE(c.cursor.restores, 1);
}

QTEST_MAIN(ConsoleProceduresTest)
#include "test_console_procedures.moc"
