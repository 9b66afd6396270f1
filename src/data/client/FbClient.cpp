/*
 * Reaches the client library through its master interface, fetching the dispatcher and utility
 * interface once and keeping them. It turns a failed call's status vector into a DbError that
 * carries the interpreted text and every error code found in it.
 */
#include "FbClient.h"

#include "data/client/ClientLibrary.h"

#include <ibase.h>

#include <QStringList>

namespace fb::detail {

Firebird::IMaster* master() {
    return ClientLibrary::get().master();
}

Firebird::IProvider* provider() {
    // Lives for the whole process; the client library tears it down at exit.
    static Firebird::IProvider* const instance = master()->getDispatcher();
    return instance;
}

Firebird::IUtil* util() {
    static Firebird::IUtil* const instance = master()->getUtilInterface();
    return instance;
}

QString statusText(const ISC_STATUS* vector, const TextCodec& codec) {
    QStringList lines;
    char buffer[1024];
    const ISC_STATUS* cursor = vector;
    const ClientLibrary& library = ClientLibrary::get();
    while (library.interpret(buffer, sizeof buffer, &cursor) > 0)
        lines.append(codec.decode(buffer, static_cast<qsizetype>(qstrlen(buffer))));
    QString text = lines.join(QStringLiteral("\r\n"));
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

void raise(const Firebird::FbException& e, const TextCodec& codec) {
    const ISC_STATUS* vector = e.getStatus()->getErrors();
    // The first code is 0 when the vector does not open with an isc_arg_gds entry.
    const long code = (vector[0] == isc_arg_gds) ? static_cast<long>(vector[1]) : 0;
    std::vector<long> codes;
    // Entries are tag and value pairs ended by isc_arg_end. An isc_arg_cstring entry has one slot
    // more (length, then pointer), which the extra step skips so the next tag is read in step.
    for (const ISC_STATUS* item = vector; *item != isc_arg_end; item += 2) {
        if (*item == isc_arg_gds)
            codes.push_back(static_cast<long>(item[1]));
        else if (*item == isc_arg_cstring)
            ++item; // length, then the pointer
    }
    throw DbError(statusText(vector, codec), code, std::move(codes));
}

} // namespace fb::detail
