/*
 * Wraps one Firebird attachment and the transactions started on it, tying each client interface's
 * lifetime to a C++ object. Every client call goes through invoke with the connection's codec, and
 * the catch blocks rely on its failures arriving as exceptions. Explicit ends (detach,
 * dropDatabase, commit, rollback) clear the handle so the destructors then do nothing. Destructors
 * use QuietStatus and never raise: they detach, or commit and then roll back, and as a last resort
 * release the interface.
 */
#include "Attachment.h"

#include "FbClient.h"

#include <ibase.h>

#include <QtEndian>

namespace fb {

using namespace detail;

Attachment::Attachment(const QByteArray& databaseName, const QByteArray& dpb, const TextCodec& codec,
                       Mode mode)
    : codec_(codec) {
    // The new interface comes from createDatabase or attachDatabase, depending on mode.
    handle_ = invoke(codec_, [&](auto* st) {
        const auto length = static_cast<unsigned>(dpb.size());
        const auto* bytes = reinterpret_cast<const unsigned char*>(dpb.constData());
        return mode == Mode::Create ? provider()->createDatabase(st, databaseName.constData(), length, bytes)
                                    : provider()->attachDatabase(st, databaseName.constData(), length, bytes);
    });
    // The constructor raises from here on, so the destructor will not run: the catch below must
    // end the attachment itself.
    try {
        const unsigned char items[] = {isc_info_db_sql_dialect, isc_info_end};
        // The reply is zero-filled, so a reply without the dialect item leaves dialect_ at its
        // default of 3.
        unsigned char info[32] = {};
        invoke(codec_, [&](auto* st) { handle_->getInfo(st, sizeof items, items, sizeof info, info); });
        if (info[0] == isc_info_db_sql_dialect) {
            // A two-byte length, then the value in as many bytes, both little-endian.
            const unsigned length = qFromLittleEndian<quint16>(info + 1);
            unsigned value = 0;
            // At most four value bytes are read. For example, the bytes tag, 1, 0, 1 give length 1
            // and value 1.
            for (unsigned i = 0; i < length && i < 4; ++i)
                value |= static_cast<unsigned>(info[3 + i]) << (8 * i);
            // Only dialects 1 and 2 are kept; 3, 0 or anything larger leaves the default 3.
            if (value >= 1 && value < 3)
                dialect_ = value;
        }
    } catch (...) {
        QuietStatus st;
        handle_->detach(&st);
        // A failed detach leaves the interface referenced, so it is released directly.
        if (st.failed())
            handle_->release();
        throw;
    }
}

Attachment::~Attachment() {
    if (!handle_)
        return;
    QuietStatus st;
    handle_->detach(&st);
    if (st.failed())
        handle_->release();
}

void Attachment::detach() {
    if (!handle_)
        return;
    // handle_ is cleared before the call, so after a failed detach the destructor does not try
    // again.
    Firebird::IAttachment* handle = std::exchange(handle_, nullptr);
    try {
        invoke(codec_, [&](auto* st) { handle->detach(st); });
    } catch (...) {
        handle->release();
        throw;
    }
}

void Attachment::dropDatabase() {
    if (!handle_)
        return;
    // If the drop raises, handle_ is kept and the destructor still detaches.
    invoke(codec_, [&](auto* st) { handle_->dropDatabase(st); });
    handle_ = nullptr; // a successful drop releases the interface
}

Transaction::Transaction(Attachment& attachment, const QByteArray& tpb) : attachment_(attachment) {
    handle_ = invoke(attachment_.codec(), [&](auto* st) {
        return attachment_.handle()->startTransaction(
            st, static_cast<unsigned>(tpb.size()), reinterpret_cast<const unsigned char*>(tpb.constData()));
    });
}

Transaction::~Transaction() {
    if (!handle_)
        return;
    QuietStatus st;
    // The commit comes first; a rollback is tried only when it fails, and a release only when both
    // fail.
    handle_->commit(&st);
    if (!st.failed())
        return;
    QuietStatus st2;
    handle_->rollback(&st2);
    if (st2.failed())
        handle_->release();
}

void Transaction::commitRetaining() {
    // Valid only while active: handle_ is used as it is, and the transaction stays open after the
    // call.
    invoke(attachment_.codec(), [&](auto* st) { handle_->commitRetaining(st); });
}

void Transaction::rollbackRetaining() {
    invoke(attachment_.codec(), [&](auto* st) { handle_->rollbackRetaining(st); });
}

void Transaction::commit() {
    // The handle is taken out first, so active() is false afterwards even when the server call
    // raises.
    Firebird::ITransaction* handle = std::exchange(handle_, nullptr);
    try {
        invoke(attachment_.codec(), [&](auto* st) { handle->commit(st); });
    } catch (...) {
        handle->release();
        throw;
    }
}

void Transaction::rollback() {
    Firebird::ITransaction* handle = std::exchange(handle_, nullptr);
    try {
        invoke(attachment_.codec(), [&](auto* st) { handle->rollback(st); });
    } catch (...) {
        handle->release();
        throw;
    }
}

} // namespace fb
