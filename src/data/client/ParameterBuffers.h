#pragma once

#include <QByteArray>
#include <QStringList>

namespace fb {

// The parameter buffers the client library takes, built from lines in the component layer's
// form. Lines are sent in their order; a line the builder does not know is left out.

// Database parameters for attaching or creating: "user_name=...", "password=...",
// "lc_ctype=...", "sql_role_name=..." (texts), and for a new database "set_db_charset=..." and
// the numbers "sql_dialect=..." and "page_size=...".
QByteArray databaseParameterBuffer(const QStringList& params);

// Transaction parameters, one word a line: "read_committed", "rec_version", "nowait", "write", ...
QByteArray transactionParameterBuffer(const QStringList& params);

// The programs' default transaction: read committed, record versions, no wait.
QStringList readCommittedParams();

} // namespace fb
