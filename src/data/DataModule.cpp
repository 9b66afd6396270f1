#include "DataModule.h"

#include "data/client/LoadClientLibrary.h"
#include "data/client/ParameterBuffers.h"
#include "data/components/WholeTableRead.h"

#include <QCoreApplication>
#include <QDir>
#include <QtGlobal>

namespace fb {

const QString TDM::kLogSelect = QStringLiteral("select * from EURO_LOG");
const QString TDM::kLogSelectOrdered = QStringLiteral("select * from EURO_LOG order by LOG_ID desc");

ConnectionSettings ConnectionSettings::fromProcess() {
    ConnectionSettings settings;
    settings.arguments = QCoreApplication::arguments().mid(1);
    settings.currentFolder = QDir::currentPath();
    // The client library's own convention: an office can use its own login without a rebuild.
    if (qEnvironmentVariableIsSet("ISC_USER"))
        settings.userName = qEnvironmentVariable("ISC_USER");
    if (qEnvironmentVariableIsSet("ISC_PASSWORD"))
        settings.password = qEnvironmentVariable("ISC_PASSWORD");
    return settings;
}

QString ConnectionSettings::databaseName() const {
    if (!arguments.isEmpty())
        return arguments.first();
    QString folder = QDir::toNativeSeparators(currentFolder);
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return QStringLiteral("127.0.0.1:") + folder + QStringLiteral("Tarvel.FDB");
}

TDM::TDM(DataModuleNeeds needs, MainWindowLink& window, ConnectionSettings settings)
    : IBT(IBD), IBSQL(IBD, IBT), IBQ(IBD, IBT), IBReports(IBD, IBT), IBEuroLog(IBD, IBT),
      DIBEuroLog(&IBEuroLog), IBEuroLogReread(IBD, IBT), needs_(needs), window_(window),
      settings_(std::move(settings)) {
    // The client library is loaded while the module is set up, before any connection attempt;
    // without it the module cannot be created.
    loadClientLibrary();
    IBD.Params = {QStringLiteral("user_name=") + settings_.userName,
                  QStringLiteral("password=") + settings_.password,
                  QStringLiteral("lc_ctype=") + settings_.charset};
    IBD.BeforeConnect = [this] { IBDBeforeConnect(); };
    IBD.AfterConnect = [this] { IBDAfterConnect(); };
    IBT.Params = readCommittedParams();
    IBReports.setSelectSQL(QStringLiteral("select * from REPORTS order by id"));
    IBReports.setModifySQL(QStringLiteral("update REPORTS\nset\n  DESCR = :DESCR\nwhere\n  ID = :OLD_ID"));
    IBEuroLog.setSelectSQL(kLogSelect);
    IBEuroLog.setInlineTextBlobs(true);

    if (!needs_.logReadAtCreation)
        return;
    // Connected while the module is set up; a failed first attempt is dropped here and
    // opening the log below tries once more, and that failure fails the creation.
    try {
        IBD.Open();
        if (IBD.Connected())
            IBT.startIfInactive();
    } catch (...) {
    }
    try {
        DIBEuroLog.RawText = readWholeTable(IBEuroLog, IBT);
    } catch (...) {
        // The module is destroyed as at exit: its work is committed.
        shutDown();
        throw;
    }
}

TDM::~TDM() {
    // A read that runs is cancelled: the module's end does not wait for the server.
    IBEuroLogReread.stop();
    shutDown();
}

void TDM::shutDown() noexcept {
    IBEuroLog.Close();
    IBReports.Close();
    IBQ.Close();
    // The default transaction's end at exit is a commit (all work is committed by then).
    try {
        if (IBT.Active())
            IBT.Commit();
    } catch (...) {
    }
    // Detach explicitly so that a lost connection is released quietly.
    try {
        IBD.Close();
    } catch (...) {
    }
}

void TDM::IBDBeforeConnect() {
    IBD.DatabaseName = settings_.databaseName();
    window_.setConnected2DB(false);
}

void TDM::IBDAfterConnect() {
    QString firmId;
    try {
        IBQ.Close();
        IBQ.setSelectSQL(QStringLiteral("select id,name,grad from firma"));
        IBQ.Open();
        IBQ.FieldByName(QStringLiteral("ID")).asInteger(); // must be a number
        firmId = IBQ.FieldByName(QStringLiteral("ID")).asString();
        IBQ.Close();
        window_.setConnected2DB(true);
    } catch (...) {
        // Swallowed whatever it is: the connection stays, without the firm's number.
    }
    if (window_.connected2DB()) {
        window_.setCaption(window_.caption() + QStringLiteral(",  Рег.№ ") + firmId);
        window_.setStatusText(1, IBD.DatabaseName);
    }
    if (!needs_.logEmptiedOnConnect)
        return;
    if (BeforeLogEmptied) {
        try {
            BeforeLogEmptied();
        } catch (...) {
        }
    }
    // Each run of the console starts with an empty log.
    try {
        IBT.startIfInactive();
        IBSQL.Close();
        IBSQL.setSQL(QStringLiteral("delete from EURO_LOG"));
        IBSQL.Prepare();
        IBSQL.ExecQuery();
        IBT.commitRetainingIfActive();
    } catch (...) {
        IBT.rollbackRetainingQuietly();
    }
}

bool TDM::startEuroLogReread() {
    // A new text each time: the statement is prepared anew on every read.
    return IBEuroLogReread.start(kLogSelectOrdered, true);
}

BackgroundRead::Outcome TDM::takeEuroLogReread() {
    // Kept with the data source, where whatever shows the log reads it on its reload.
    return IBEuroLogReread.takeInto(IBEuroLog, DIBEuroLog.RawText);
}

void TDM::RunStatement(const QString& sql, const Binder& bindParams, const Binder& readColumns) {
    try {
        IBSQL.Close();
        IBSQL.setSQL(sql);
        IBSQL.Prepare();
        if (bindParams)
            bindParams(IBSQL);
        IBT.startIfInactive();
        IBSQL.ExecQuery();
        if (readColumns)
            readColumns(IBSQL);
        IBT.commitRetainingIfActive();
        IBSQL.Close();
    } catch (...) {
        IBT.rollbackRetainingQuietly();
        throw;
    }
}

} // namespace fb
