#pragma once

#include "data/components/BackgroundRead.h"
#include "data/components/IBComponents.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace fb {

// What a program needs of the data module besides its connection and statements.
struct DataModuleNeeds {
    // Connect while the module is created and read EURO_LOG whole; a failure of that read
    // fails the creation (the monitor).
    bool logReadAtCreation = false;
    // Each connection empties EURO_LOG, after BeforeLogEmptied (the console).
    bool logEmptiedOnConnect = false;
};

// What the data module writes into the main window (it knows nothing of widgets).
class MainWindowLink {
public:
    virtual ~MainWindowLink() = default;
    virtual bool connected2DB() const = 0;
    virtual void setConnected2DB(bool connected) = 0;
    virtual QString caption() const = 0;
    virtual void setCaption(const QString& caption) = 0;
    virtual void setStatusText(int panel, const QString& text) = 0;
};

// Where the data module finds its database and login.
struct ConnectionSettings {
    QStringList arguments; // command-line arguments without the program name
    QString currentFolder;
    QString userName = QStringLiteral("sysdba");
    QString password = QStringLiteral("plumdrake");
    QString charset = QStringLiteral("WIN1251");

    // The programs' own settings: the process's arguments and current folder, with
    // ISC_USER / ISC_PASSWORD from the environment in place of the built-in login.
    static ConnectionSettings fromProcess();
    // The database name a connection attempt uses: the first argument, or the file
    // Tarvel.FDB in the current folder on the server at the local address.
    QString databaseName() const;
};

// The data module: one connection, one default transaction, one statement object and the
// datasets of both programs. Creating it loads the client library (and raises DbError when it
// cannot be loaded); where the program needs the log read at creation it also connects and
// opens the log, and raises when that fails; otherwise it connects nothing.
class TDM {
public:
    TDM(DataModuleNeeds needs, MainWindowLink& window, ConnectionSettings settings);
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // Declared first so that they are destroyed last, after the datasets and statements on
    // them.
    TIBDatabase IBD;
    TIBTransaction IBT;
    TIBSQL IBSQL;
    TIBDataSet IBQ;
    TIBDataSet IBReports;
    TIBDataSet IBEuroLog;
    TDataSource DIBEuroLog;
    // Reads the log for the monitor's refresh on a thread of its own.
    BackgroundRead IBEuroLogReread;

    void IBDBeforeConnect();
    void IBDAfterConnect();

    // Runs in IBDAfterConnect just before the log is emptied, on the open connection (the
    // console keeps the lines of the last run there). Whatever it raises is dropped; the log
    // is emptied all the same.
    std::function<void()> BeforeLogEmptied;

    using Binder = std::function<void(TIBSQL&)>;
    // Runs one statement on IBSQL inside IBT: close, set the text, prepare, bind, start IBT
    // if not active, execute (a select fetches its first row), read, commit retaining, close.
    // On failure rolls back retaining (when IBT is active) and raises the error.
    void RunStatement(const QString& sql, const Binder& bindParams, const Binder& readColumns);

    // The monitor's refresh, off the window's thread: starts reading EURO_LOG whole again,
    // newest line first, within IBT. False, and nothing starts, while the last read runs or is
    // not yet taken in. Until it is taken, IBD and IBT are the reading thread's.
    bool startEuroLogReread();
    // Once IBEuroLogReread's finished() came: IBEuroLog holds the rows read, what they carry as
    // raw bytes goes to DIBEuroLog. A failed read leaves the log closed (a half-read log would
    // look complete); the outcome says whether the connection itself is gone.
    BackgroundRead::Outcome takeEuroLogReread();

    const DataModuleNeeds& needs() const { return needs_; }
    const ConnectionSettings& settings() const { return settings_; }

    static const QString kLogSelect;        // the monitor's first statement
    static const QString kLogSelectOrdered; // the one each refresh uses

private:
    // Closes the datasets, commits IBT when active and detaches: the module's end at exit,
    // and when the monitor's set-up fails.
    void shutDown() noexcept;

    DataModuleNeeds needs_;
    MainWindowLink& window_;
    ConnectionSettings settings_;
};

} // namespace fb
