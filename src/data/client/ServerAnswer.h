#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace fb {

// Where a database name says the server is, when it names one reached over TCP: "host:path",
// "host/port:path", "[v6 address]/port:path", "inet://host:port/path" (port: a number or a
// service name). Empty for a local name, a Windows drive ("C:\..."), a share ("\\host\...")
// or another protocol.
struct ServerAddress {
    QByteArray host;
    QByteArray port; // empty: the client library's default
};
std::optional<ServerAddress> serverAddressOf(const QByteArray& databaseName);

// The client library's own TCP connect waits as long as the system lets it (over two minutes
// on Linux) for an address that drops every packet, and its connect time limit does not
// bound that wait. So before an attach the server's address is tried here for at most
// `seconds`: when nothing there answers in that time, DbError is raised and the attach is not
// made. An address that answers at all (a refusal too), or a name that names no TCP server,
// leaves the attach to the library, which then reports its own outcome.
void requireServerAnswers(const QByteArray& databaseName, int seconds);

} // namespace fb
