#pragma once

// What the console's tests share: a test database whose changeover procedures do what a
// control table tells them, file helpers, and a stopwatch that gives a fixed time.

#include "RecordingBoxes.h"
#include "TestDb.h"
#include "console/core/Stopwatch.h"
#include "data/DataModule.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace consoletest {

// Adds to a notary schema: EURO_READINESS, EURO_CONVERSION and EURO_TROUBLESHOOTER with the
// real signatures, driven by TEST_CONTROL (PROC, MODE, TXT, DELAY_MS):
//   ok     one row, the output column = TXT          null   one row, the output NULL
//   norow  no row                                    fail   exception E_TEST with TXT
//   sleep  spins DELAY_MS milliseconds, then as ok
//   spin   inserts into TEST_EFFECTS (below) first, then as sleep: work to roll back
// Every call is logged in TEST_CALLS (PROC, ARGS: the inputs joined by ",") in an
// autonomous transaction; a call that returns also inserts into TEST_EFFECTS (PROC) in the
// caller's transaction. An update of REPORTS fails with TXT for each ID in
// TEST_LOCKED_REPORTS (ID, TXT).
void installProcedures(const testdb::TestDatabase& db);
void setMode(const testdb::TestDatabase& db, const QString& proc, const QString& mode,
             const QString& text = QString(), int delayMs = 0);

// The DbError text the server gives for `sql` on a connection of its own (rolled back).
QString serverError(const testdb::TestDatabase& db, const QString& sql);

// DESCR of a REPORTS row; `isNull` tells a NULL from an empty blob.
QByteArray storedTemplate(const testdb::TestDatabase& db, const QString& id, bool* isNull = nullptr);
void setStoredTemplate(const testdb::TestDatabase& db, const QString& id, const QByteArray* content);

void writeFile(const QString& path, const QByteArray& content);
QByteArray readFile(const QString& path);
// Deterministic, not repeating with any short period, so a misplaced piece shows.
QByteArray patternBytes(qint64 size, quint32 seed);

using testsupport::Box;
using testsupport::BoxKind;
using testsupport::RecordingBoxes;

// A connected console data module, as after start-up, counting how often the reports dataset
// was opened (zero: the database was not touched).
struct LoaderSession {
    testdb::RecordingWindow window;
    fb::TDM dm;
    RecordingBoxes boxes;
    int reportOpens = 0;
    explicit LoaderSession(const testdb::TestDatabase& db);
};

// The local time the tests give for backup names: B_<name>_260108140509.FR3.
inline const QDateTime kStamp(QDate(2026, 1, 8), QTime(14, 5, 9));

class FixedStopwatch : public console::Stopwatch {
public:
    explicit FixedStopwatch(qint64 ms) : ms_(ms) {}
    int starts = 0;
    void start() override { ++starts; }
    qint64 elapsedMs() const override { return ms_; }

private:
    qint64 ms_;
};

} // namespace consoletest
