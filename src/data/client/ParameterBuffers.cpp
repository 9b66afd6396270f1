/*
 * Builds the byte buffers the Firebird client takes when attaching and when starting a
 * transaction. The lines are "key=value" for the database buffer and single words for the
 * transaction buffer; lookup tables map the known names to one-byte isc_ codes. A database entry
 * is a code, a length byte and the value, while a transaction entry is only a code after the
 * version byte.
 */
#include "ParameterBuffers.h"

#include <ibase.h>

#include <QtEndian>

namespace fb {

namespace {

// One known parameter: a name matched case-insensitively against the line, and the client code
// written for it.
struct Item {
    const char* name;
    char code;
    bool number; // a 4-byte little-endian integer rather than text
};

} // namespace

QByteArray databaseParameterBuffer(const QStringList& params) {
    static constexpr Item kItems[] = {
        {"user_name", isc_dpb_user_name, false},
        {"password", isc_dpb_password, false},
        {"lc_ctype", isc_dpb_lc_ctype, false},
        {"sql_role_name", isc_dpb_sql_role_name, false},
        {"set_db_charset", isc_dpb_set_db_charset, false},
        {"sql_dialect", isc_dpb_sql_dialect, true},
        {"page_size", isc_dpb_page_size, true},
        {"connect_timeout", isc_dpb_connect_timeout, true},
    };
    QByteArray dpb;
    dpb.append(static_cast<char>(isc_dpb_version1));
    bool timeoutGiven = false;
    for (const QString& line : params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // No '=' (eq is -1) or an empty key (eq is 0) skips the line.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        for (const Item& item : kItems) {
            if (key.compare(QLatin1String(item.name), Qt::CaseInsensitive) != 0)
                continue;
            QByteArray value;
            if (item.number) {
                // The text after '=' is trimmed and converted with toInt, which yields 0 when it
                // is not a number. Example: "page_size=8192" gives length 4 and bytes 00 20 00 00.
                value.resize(4);
                qToLittleEndian<qint32>(line.mid(eq + 1).trimmed().toInt(), value.data());
            } else {
                // Text values keep any spaces after '='. They are cut to 255 bytes because the
                // length goes into the single byte below.
                value = line.mid(eq + 1).toUtf8();
                value.truncate(255);
            }
            dpb.append(item.code);
            dpb.append(static_cast<char>(value.size()));
            dpb.append(value);
            timeoutGiven = timeoutGiven || item.code == static_cast<char>(isc_dpb_connect_timeout);
        }
    }
    // The default limit is added only when no line gave connect_timeout, so a given value is never
    // sent twice.
    if (!timeoutGiven) {
        dpb.append(static_cast<char>(isc_dpb_connect_timeout));
        dpb.append(char{4});
        char seconds[4];
        qToLittleEndian<qint32>(kConnectTimeoutSeconds, seconds);
        dpb.append(seconds, 4);
    }
    // The database's name and the texts above are UTF-8 (the name is passed so, whatever the
    // system's code page: on Windows a Cyrillic folder would otherwise reach the server as
    // question marks on a machine whose ANSI code page has no Cyrillic).
    dpb.append(static_cast<char>(isc_dpb_utf8_filename));
    // This marker carries no value, so its length byte is 0.
    dpb.append(char{0});
    return dpb;
}

QByteArray transactionParameterBuffer(const QStringList& params) {
    static constexpr Item kItems[] = {
        {"read_committed", isc_tpb_read_committed, false},
        {"rec_version", isc_tpb_rec_version, false},
        {"no_rec_version", isc_tpb_no_rec_version, false},
        {"nowait", isc_tpb_nowait, false},
        {"wait", isc_tpb_wait, false},
        {"concurrency", isc_tpb_concurrency, false},
        {"consistency", isc_tpb_consistency, false},
        {"read", isc_tpb_read, false},
        {"write", isc_tpb_write, false},
    };
    QByteArray tpb;
    // Each matching line appends one code byte, in line order. Unknown words add nothing, and a
    // word given twice is appended twice.
    tpb.append(static_cast<char>(isc_tpb_version3));
    for (const QString& line : params) {
        for (const Item& item : kItems)
            if (line.trimmed().compare(QLatin1String(item.name), Qt::CaseInsensitive) == 0)
                tpb.append(item.code);
    }
    return tpb;
}

// Every word here is in the table of transactionParameterBuffer.
QStringList readCommittedParams() {
    return {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")};
}

} // namespace fb
