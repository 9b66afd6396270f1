#pragma once

// The monitor as the program builds it (frame, grid, timer, data module), for tests and
// benchmarks, plus what they need of a Firebird server of their own.

#include "RecordingBoxes.h"
#include "ShownRows.h"
#include "TestDb.h"
#include "Words.h"
#include "app/MainWindow.h"
#include "monitor/MonitorParts.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace monitortest {

// The main window, counting how often a connection attempt cleared the connection flag.
class CountingWindow : public app::TMainF {
public:
    using app::TMainF::TMainF;
    int connectionAttempts = 0;
    void setConnected2DB(bool connected) override {
        if (!connected)
            ++connectionAttempts;
        app::TMainF::setConnected2DB(connected);
    }
};

// Vantrel's start-up against `databaseName`: the window, the grid and the timer, then the
// data module. The timer is stopped so that only the tests' own ticks refresh.
struct Monitor {
    explicit Monitor(const QString& databaseName, bool show = true);
    ~Monitor();

    testsupport::RecordingBoxes boxes;
    CountingWindow window;
    monitor::MonitorParts parts;

    monitor::LogGrid& grid() const { return *parts.cxGrid1; }
    // The view's model (the grid's sort and filter over the log's lines).
    QAbstractItemModel& model() const { return *parts.cxGrid1->model(); }
    // LOG_ID of a row of the view, and the row of a LOG_ID (-1: not shown).
    qint64 key(int row) const { return idAt(model(), row); }
    int rowOfKey(qint64 key) const { return rowOfId(model(), key); }
    // The text of `field` in a row of the view.
    QString text(int row, const QString& field) const { return textAt(model(), row, field); }
    int rows() const { return model().rowCount(); }
    // LOG_ID of each shown row, top to bottom.
    QList<qint64> ids() const;
    QString footer() const { return grid().footer()->cellText(0); }
    // A refresh tick, to the end of its read: the lines it read are shown.
    void tick();
    // Waits until geometry changes and the deferred fitting of rows have run.
    void settle();
    // Shows the window at this size and waits for it to settle.
    void showAt(int width, int height);
    // Makes the window the active one with the keyboard in the rows, as for the operator's
    // keys (shortcuts answer only in the active window); false when that did not happen.
    bool activate();
};

// An insert of one line through the table's trigger (LOG_ID and LOG_TS from it).
QString insertLine(const QString& text);

using testdb::execOn;
inline void createDatabaseOn(const QString& name) {
    testdb::createDatabase(name);
}

// A Firebird server of the test's own (scripts/fb-server.sh, named by FB_SERVER_SCRIPT),
// stopped when this goes out of scope.
class PrivateServer {
public:
    explicit PrivateServer(const QString& root) : root_(root) {}
    ~PrivateServer() { stop(); }
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    // `port` 0 picks a free one. Returns the port, or 0 on failure.
    int start(int port = 0);
    void stop();
    const QString& root() const { return root_; }

private:
    QString root_;
    bool running_ = false;
};

} // namespace monitortest
