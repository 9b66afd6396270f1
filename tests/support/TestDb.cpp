/*
 * Gives tests their own databases on the private server whose root and port the set-up left in
 * FB_TEST_ROOT. Free functions build login and transaction buffers, create and fill databases by
 * connection name, and name an address where nothing answers. TestDatabase ties one scratch file
 * to them: it creates the file in its constructor and opens a fresh attachment for each exec or
 * query. serverRoot and serverPort end the run with qFatal when the set-up is missing.
 */
#include "TestDb.h"

#include "data/client/DbError.h"
#include "data/client/ParameterBuffers.h"
#include "data/client/Statement.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <winsock2.h> // the Windows build's Qt has no network module
#else
#include <QTcpServer>
#endif

namespace testdb {

namespace {

// One folder per server version: a database made by one version cannot be opened, nor
// dropped, by the other, and the same root may run either.
QString scratchFolder() {
    // A version file in the root picks the folder; without one, "default" is used, so every run on
    // such a root shares one folder.
    QFile versionFile(serverRoot() + QStringLiteral("/version"));
    QString version = QStringLiteral("default");
    if (versionFile.open(QIODevice::ReadOnly))
        version = QString::fromLatin1(versionFile.readAll().trimmed());
    const QString folder = serverRoot() + QStringLiteral("/testdbs-") + version;
    QDir().mkpath(folder);
    return folder;
}

} // namespace

QByteArray readCommittedTpb() {
    return fb::transactionParameterBuffer(fb::readCommittedParams());
}

QByteArray loginBuffer(const QString& charset, bool create) {
    QStringList params{QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=plumdrake"),
                       QStringLiteral("lc_ctype=") + charset};
    if (create)
        params << QStringLiteral("set_db_charset=WIN1251") << QStringLiteral("sql_dialect=3")
               << QStringLiteral("page_size=8192");
    return fb::databaseParameterBuffer(params);
}

void createDatabase(const QString& connectionName, const QString& charset) {
    const QString& target = connectionName;
    const fb::TextCodec codec(charset);
    try {
        // Dropped through the server, which may still hold it open.
        fb::Attachment(target, loginBuffer(charset, false), codec).dropDatabase();
    } catch (const fb::DbError&) {
        // No such database yet.
    }
    // The create-mode attachment is detached at once; callers open their own connections
    // afterwards.
    fb::Attachment(target, loginBuffer(charset, true), codec, fb::Attachment::Mode::Create).detach();
}

void execOn(const QString& connectionName, const QStringList& statements, const QString& charset) {
    fb::Attachment attachment(connectionName, loginBuffer(charset, false), fb::TextCodec(charset));
    for (const QString& sql : statements) {
        // A statement that throws ends the loop with the earlier ones already committed, and a
        // created table is committed before the inserts that follow it use it.
        fb::Transaction transaction(attachment, readCommittedTpb());
        fb::Statement statement(transaction, sql);
        statement.execute(transaction);
        statement.closeCursor();
        transaction.commit();
    }
}

QString serverRoot() {
    const QString root = qEnvironmentVariable("FB_TEST_ROOT");
    // An empty variable counts as unset just as a missing one does.
    if (root.isEmpty())
        qFatal("FB_TEST_ROOT is not set: run the tests through ctest, which starts the test server");
    return root;
}

int serverPort() {
    QFile file(serverRoot() + QStringLiteral("/port"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no test server port in %s", qPrintable(file.fileName()));
    // A file that does not hold a number yields port 0.
    return file.readAll().trimmed().toInt();
}

QString connectionName(const QString& path) {
    return QStringLiteral("127.0.0.1/%1:%2").arg(serverPort()).arg(path);
}

namespace {

// A loopback port that was free a moment ago: nothing listens there.
quint16 closedPort() {
#ifdef Q_OS_WIN
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    // Binding port 0 lets the system pick a free port, which getsockname reads back before the
    // socket is closed without ever listening.
    bind(probe, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    closesocket(probe);
    WSACleanup();
    return ntohs(address.sin_port);
#else
    QTcpServer probe;
    // Port 0 again lets the system choose; closing the server right after leaves the port with no
    // listener.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
#endif
}

} // namespace

QString unreachableName() {
    return QStringLiteral("127.0.0.1/%1:/nonexistent/Tarvel.FDB").arg(closedPort());
}

TestDatabase::TestDatabase(const QString& name, const QString& charset)
    : path_(scratchFolder() + QLatin1Char('/') + name + QStringLiteral(".fdb")), charset_(charset) {
    createDatabase(connectionName(), charset_);
}

TestDatabase::~TestDatabase() = default;

std::unique_ptr<fb::Attachment> TestDatabase::attach(const QString& charset) const {
    return std::make_unique<fb::Attachment>(connectionName(), loginBuffer(charset, false),
                                            fb::TextCodec(charset));
}

void TestDatabase::exec(const QString& sql) const {
    exec(QStringList{sql});
}

void TestDatabase::exec(const QStringList& statements) const {
    execOn(connectionName(), statements, charset_);
}

template <class Read> auto TestDatabase::firstColumn(const QString& sql, Read read) const {
    // Each query opens its own attachment and read-committed transaction in the database's
    // charset, so it sees what earlier exec calls committed.
    auto attachment = attach(charset_);
    fb::Transaction transaction(*attachment, readCommittedTpb());
    fb::Statement statement(transaction, sql);
    statement.execute(transaction);
    // Only a select is fetched before its first column is read.
    if (statement.isSelect())
        statement.fetch();
    return read(statement.column(0));
}

QString TestDatabase::queryString(const QString& sql) const {
    return firstColumn(sql, [](const fb::FieldValue& v) { return v.asString(); });
}

qint64 TestDatabase::queryInt(const QString& sql) const {
    return firstColumn(sql, [](const fb::FieldValue& v) { return v.asInt64(); });
}

void TestDatabase::createNotarySchema() const {
    // Order matters: each table and the sequence exist before the inserts and the trigger that use
    // them. The trigger fills a missing LOG_ID from GEN_EURO_LOG and a missing LOG_TS with the
    // current time.
    exec(QStringList{
        QStringLiteral("create table FIRMA (ID integer, NAME varchar(100), GRAD varchar(50))"),
        QStringLiteral("insert into FIRMA values (4711, 'Нотариус Иванова', 'Пловдив')"),
        QStringLiteral("create sequence GEN_EURO_LOG"),
        QStringLiteral("create table EURO_LOG (LOG_ID integer not null primary key, LOG_MSG varchar(4000), "
                       "LOG_TS timestamp)"),
        QStringLiteral("create trigger EURO_LOG_BI for EURO_LOG before insert as begin "
                       "if (new.LOG_ID is null) then new.LOG_ID = next value for GEN_EURO_LOG; "
                       "if (new.LOG_TS is null) then new.LOG_TS = cast('NOW' as timestamp); end"),
        QStringLiteral("create table REPORTS (ID varchar(31) not null primary key, DESCR blob sub_type 0)"),
        QStringLiteral("insert into REPORTS (ID, DESCR) values ('BILLBEFORE', 'old billbefore')"),
        QStringLiteral("insert into REPORTS (ID, DESCR) values ('EORDER', 'old eorder')"),
        QStringLiteral("insert into REPORTS (ID, DESCR) values ('INVOICE', 'old invoice')"),
        QStringLiteral("insert into REPORTS (ID, DESCR) values ('IORDER', 'old iorder')"),
    });
}

fb::ConnectionSettings settingsFor(const QString& databaseName) {
    fb::ConnectionSettings settings;
    settings.arguments = QStringList{databaseName};
    // The current folder is the test process's own at the time of the call.
    settings.currentFolder = QDir::currentPath();
    return settings;
}

} // namespace testdb
