#include "ServerAnswer.h"

#include "data/client/DbError.h"

#include <QFile>
#include <QRegularExpression>

#include <chrono>

#ifndef _WIN32
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace fb {

namespace {

#ifndef _WIN32
// The port a name without one goes to: the client's configuration (the root in FIREBIRD),
// else the service "gds_db", else 3050.
QByteArray defaultPort() {
    const QByteArray root = qgetenv("FIREBIRD");
    if (!root.isEmpty()) {
        QFile conf(QFile::decodeName(root) + QStringLiteral("/firebird.conf"));
        if (conf.open(QIODevice::ReadOnly)) {
            static const QRegularExpression setting(QStringLiteral("^\\s*RemoteServicePort\\s*=\\s*(\\d+)"),
                                                    QRegularExpression::MultilineOption);
            const QRegularExpressionMatch m = setting.match(QString::fromLatin1(conf.readAll()));
            if (m.hasMatch())
                return m.captured(1).toLatin1();
        }
    }
    return QByteArrayLiteral("gds_db");
}

// Whether a TCP connect to `address` has an outcome (accepted or refused) before `deadline`.
bool answers(const addrinfo& address, std::chrono::steady_clock::time_point deadline) {
    const int fd =
        ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0)
        return true; // nothing learnt here: the library tries itself
    bool outcome = ::connect(fd, address.ai_addr, address.ai_addrlen) == 0 || errno != EINPROGRESS;
    while (!outcome) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        outcome = ready > 0 || (ready < 0 && errno != EINTR);
    }
    ::close(fd);
    return outcome;
}
#endif

} // namespace

std::optional<ServerAddress> serverAddressOf(const QByteArray& databaseName) {
    const QString name = QString::fromLocal8Bit(databaseName);
    static const QRegularExpression url(QStringLiteral("^inet[46]?://(\\[[^\\]]+\\]|[^:/]+)(?::([^/]+))?/"),
                                        QRegularExpression::CaseInsensitiveOption);
    // A host of two characters at least: "C:\..." is a Windows drive.
    static const QRegularExpression classic(
        QStringLiteral("^(\\[[^\\]]+\\]|[^:/\\\\\\[]{2,})(?:/([^:]+))?:"));
    QRegularExpressionMatch m = url.match(name);
    if (!m.hasMatch() && !name.contains(QStringLiteral("://"))) // xnet://, wnet://: not over TCP
        m = classic.match(name);
    if (!m.hasMatch())
        return std::nullopt;
    QString host = m.captured(1);
    if (host.startsWith(QLatin1Char('[')))
        host = host.mid(1, host.size() - 2);
    return ServerAddress{host.toLocal8Bit(), m.captured(2).toLocal8Bit()};
}

void requireServerAnswers(const QByteArray& databaseName, int seconds) {
#ifndef _WIN32
    const std::optional<ServerAddress> server = serverAddressOf(databaseName);
    if (!server)
        return;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const auto resolve = [&](const QByteArray& port) {
        if (::getaddrinfo(server->host.constData(), port.constData(), &hints, &found) != 0)
            found = nullptr;
    };
    resolve(server->port.isEmpty() ? defaultPort() : server->port);
    if (!found && server->port.isEmpty())
        resolve(QByteArrayLiteral("3050")); // no service "gds_db" in this system's list
    if (!found)
        return; // the library says what is wrong with the name
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool answered = false;
    for (const addrinfo* a = found; a && !answered; a = a->ai_next)
        answered = answers(*a, deadline);
    ::freeaddrinfo(found);
    if (!answered)
        throw DbError(QStringLiteral("Unable to complete network request to host \"%1\".\r\n"
                                     "-No answer from the server's address within %2 seconds")
                          .arg(QString::fromLocal8Bit(server->host))
                          .arg(seconds));
#else
    // Windows gives up a TCP connect that nobody answers after about 21 s by itself.
    Q_UNUSED(databaseName);
    Q_UNUSED(seconds);
#endif
}

} // namespace fb
