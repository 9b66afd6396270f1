#pragma once

// The console as the program builds it (window, menus, data module), with boxes, cursor and
// stopwatch that record, for the tests that drive it through its menu.

#include "ConsoleTestSupport.h"
#include "app/MainWindow.h"
#include "console/ApplicationCursor.h"
#include "console/ConsoleParts.h"

#include <QAction>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace consoletest {

// Counts what the operations do to the cursor, and passes it on to the real one.
class RecordingCursor : public console::CursorControl {
public:
    int sets = 0;
    int restores = 0;
    int depth() const { return sets - restores; }
    void setWaitCursor() override;
    void restoreCursor() override;

private:
    console::ApplicationCursor real_;
};

struct Console {
    RecordingBoxes boxes;
    RecordingCursor cursor;
    FixedStopwatch stopwatch{123004}; // 2 min 3.004 s
    app::TMainF window;
    console::ConsoleParts parts;
    QStringList cursorAtBoxes; // "wait" / "default" as each box came up

    explicit Console(const QString& databaseName);
    QAction* item(const QString& name) const { return window.findChild<QAction*>(name); }
    // Picks the item and returns once its operation, which runs on a thread of its own, has
    // ended (at once when none started).
    void run(const QString& name);
    // "eu": enabled, unticked; "dt": disabled, ticked; and so on.
    QString state(const QString& name) const;
};

inline const QStringList kTemplates{QStringLiteral("BILLBEFORE"), QStringLiteral("INVOICE"),
                                    QStringLiteral("IORDER"), QStringLiteral("EORDER")};

// What the tests of the operations share: their database with the procedures installed, a
// scratch folder with the four template files as the current folder, and what to read back.
class OperationsTestBase : public QObject {
protected:
    void setUpDatabase(const QString& name);
    // Before each test: procedures back to "ok", the stored templates "old", fresh files.
    void resetForTest();
    // After each test: the folder the test program started in; no wait cursor left.
    void restoreFolder();

    // The procedure calls made so far, "PROC(args)".
    QStringList calls() const;
    QString stored(const QString& id) const { return QString::fromUtf8(storedTemplate(*db_, id)); }
    // The templates whose stored content is now their file's.
    QStringList replaced() const;

    std::unique_ptr<testdb::TestDatabase> db_;
    std::unique_ptr<QTemporaryDir> dir_;
    QString startFolder_;
};

QString handlerOf(const QString& item);
QString callOf(const QString& item);
QStringList kinds(const RecordingBoxes& boxes);

} // namespace consoletest
