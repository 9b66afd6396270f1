#pragma once

#include <QByteArray>
#include <QStringList>

namespace fb {

// The parameter buffers the client library takes, built from lines in the component layer's
// form. Lines are sent in their order; a line the builder does not know is left out.

// How long an attach waits for a server's address to answer: about what the platform the
// programs come from gives a TCP connect before it gives up (Linux's own default is over two
// minutes). Only the connect: a server that answers slowly is waited for. The library takes it
// for its wait on the server's first answer; the TCP connect itself is bounded by
// requireServerAnswers (ServerAnswer.h), as the library leaves that wait to the system.
constexpr int kConnectTimeoutSeconds = 20;

// Database parameters for attaching or creating: "user_name=...", "password=...",
// "lc_ctype=...", "sql_role_name=..." (texts), and for a new database "set_db_charset=..." and
// the numbers "sql_dialect=..." and "page_size=...". The number "connect_timeout=..." (seconds)
// replaces kConnectTimeoutSeconds, which is sent after the lines when none gives it. Texts are
// UTF-8, and so is the database's name that goes with the buffer (isc_dpb_utf8_filename last).
QByteArray databaseParameterBuffer(const QStringList& params);

// Transaction parameters, one word a line: "read_committed", "rec_version", "nowait", "write", ...
QByteArray transactionParameterBuffer(const QStringList& params);

// The programs' default transaction: read committed, record versions, no wait.
QStringList readCommittedParams();

} // namespace fb
