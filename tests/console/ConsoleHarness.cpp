/*
 * Builds the console for its tests as the program does. Console wires a real main window,
 * recording boxes, a counting cursor and a fixed stopwatch into the console parts and then the
 * data module. OperationsTestBase prepares the database once. Before each test it resets the
 * control tables, the stored templates and a scratch current folder, and afterwards it reads back
 * the logged calls and which templates were replaced. RecordingCursor counts each change, then
 * forwards it to the real application cursor. Free helpers map a menu item name to its procedure
 * and call, and list recorded box kinds in order.
 */
#include "ConsoleHarness.h"

#include "app/Startup.h"

#include <QApplication>
#include <QDir>
#include <QTest>

namespace consoletest {

void RecordingCursor::setWaitCursor() {
    ++sets;
    real_.setWaitCursor();
}

void RecordingCursor::restoreCursor() {
    ++restores;
    real_.restoreCursor();
}

// boxes is declared before window in Console, so it is already constructed when the window
// receives it. The cursor and stopwatch are handed to parts before formCreated and
// createAndConnect.
Console::Console(const QString& databaseName)
    : window(
          app::ProgramInfo{QStringLiteral("Corvane"), QStringLiteral("2.26.1.6"), app::ProgramKind::Console},
          boxes) {
    parts.cursor = &cursor;
    parts.stopwatch = &stopwatch;
    parts.formCreated(window);
    app::createAndConnect(window, parts, testdb::settingsFor(databaseName));
    // Notes, for each box as it appears, whether an override cursor is up: "wait" if so, otherwise
    // "default".
    boxes.onBox = [this](const Box&) {
        cursorAtBoxes.append(QApplication::overrideCursor() ? QStringLiteral("wait")
                                                            : QStringLiteral("default"));
    };
}

void Console::run(const QString& name) {
    item(name)->trigger();
    parts.waitForOperation();
}

// An enabled, unticked item gives "eu"; a disabled, ticked one gives "dt".
QString Console::state(const QString& name) const {
    const QAction* a = item(name);
    return QString(a->isEnabled() ? QLatin1Char('e') : QLatin1Char('d')) +
           (a->isChecked() ? QLatin1Char('t') : QLatin1Char('u'));
}

// N1 maps to EURO_READINESS and N31 to EURO_TROUBLESHOOTER; any other name maps to
// EURO_CONVERSION.
QString handlerOf(const QString& item) {
    return item == QLatin1String("N1")    ? QStringLiteral("EURO_READINESS")
           : item == QLatin1String("N31") ? QStringLiteral("EURO_TROUBLESHOOTER")
                                          : QStringLiteral("EURO_CONVERSION");
}

// N4 and N5 differ only in the second argument, 1 against 0. Any other name gives the
// troubleshooter's call.
QString callOf(const QString& item) {
    if (item == QLatin1String("N1"))
        return QStringLiteral("select RESULT from EURO_READINESS(1, 1)");
    if (item == QLatin1String("N4"))
        return QStringLiteral("select ARESULT from EURO_CONVERSION('EUR', 1)");
    if (item == QLatin1String("N5"))
        return QStringLiteral("select ARESULT from EURO_CONVERSION('EUR', 0)");
    return QStringLiteral("select ARESULT from EURO_TROUBLESHOOTER");
}

QStringList kinds(const RecordingBoxes& boxes) {
    QStringList list;
    for (const Box& box : boxes.boxes)
        list.append(box.kind == BoxKind::Confirm       ? QStringLiteral("confirm")
                    : box.kind == BoxKind::Information ? QStringLiteral("information")
                                                       : QStringLiteral("plain"));
    return list;
}

void OperationsTestBase::setUpDatabase(const QString& name) {
    // The starting folder is saved before resetForTest changes the current folder, so
    // restoreFolder can return to it.
    startFolder_ = QDir::currentPath();
    db_ = std::make_unique<testdb::TestDatabase>(name);
    db_->createNotarySchema();
    installProcedures(*db_);
}

void OperationsTestBase::resetForTest() {
    // Clears the control rows, call log, effects and locked reports, and sets each template's
    // stored DESCR to 'old'. The files written below hold "new NAME", so replaced() can tell which
    // templates were loaded.
    QStringList reset{QStringLiteral("delete from TEST_CONTROL"), QStringLiteral("delete from TEST_CALLS"),
                      QStringLiteral("delete from TEST_EFFECTS"),
                      QStringLiteral("delete from TEST_LOCKED_REPORTS")};
    for (const QString& name : kTemplates)
        reset.append(QStringLiteral("update REPORTS set DESCR = 'old' where ID = '%1'").arg(name));
    db_->exec(reset);
    // Replacing the pointer destroys the previous scratch folder, which QTemporaryDir then
    // removes.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    for (const QString& name : kTemplates)
        writeFile(dir_->filePath(name + QStringLiteral(".fr3")), "new " + name.toLatin1());
    QVERIFY(QDir::setCurrent(dir_->path()));
}

void OperationsTestBase::restoreFolder() {
    QDir::setCurrent(startFolder_);
    QVERIFY(!QApplication::overrideCursor());
}

QStringList OperationsTestBase::calls() const {
    QStringList list;
    // Counts first, then reads one row at a time in N order. For example, a call to EURO_READINESS
    // with ARGS "1,1" reads "EURO_READINESS(1,1)", and a NULL ARGS shows as "?".
    const qint64 n = db_->queryInt(QStringLiteral("select count(*) from TEST_CALLS"));
    for (qint64 i = 0; i < n; ++i)
        list.append(db_->queryString(
            QStringLiteral("select PROC || '(' || coalesce(ARGS, '?') || ')' from TEST_CALLS order by N "
                           "offset %1 rows fetch next 1 row only")
                .arg(i)));
    return list;
}

QStringList OperationsTestBase::replaced() const {
    QStringList list;
    for (const QString& name : kTemplates)
        if (stored(name) == QStringLiteral("new ") + name)
            list.append(name);
    return list;
}

} // namespace consoletest
