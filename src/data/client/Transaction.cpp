/*
 * Starts a transaction on an attachment and ends or retains it. Every server call runs through
 * invoke() with the attachment's codec. commit() and rollback() pass the raw interface to the
 * handle's end().
 */
#include "Transaction.h"

#include "data/client/FbClient.h"

namespace fb {

using namespace detail;

// The tpb bytes go to the server unchanged as the transaction parameter block.
Transaction::Transaction(Attachment& attachment, const QByteArray& tpb) : attachment_(attachment) {
    handle_ = Handle(invoke(attachment_.codec(), [&](auto* st) {
        return attachment_.handle()->startTransaction(
            st, static_cast<unsigned>(tpb.size()), reinterpret_cast<const unsigned char*>(tpb.constData()));
    }));
}

// The retaining forms keep the same handle, so active() stays true afterwards.
void Transaction::commitRetaining() {
    invoke(attachment_.codec(), [&](auto* st) { handle_->commitRetaining(st); });
}

void Transaction::rollbackRetaining() {
    invoke(attachment_.codec(), [&](auto* st) { handle_->rollbackRetaining(st); });
}

void Transaction::commit() {
    handle_.end([&](Firebird::ITransaction* handle) {
        invoke(attachment_.codec(), [&](auto* st) { handle->commit(st); });
    });
}

void Transaction::rollback() {
    handle_.end([&](Firebird::ITransaction* handle) {
        invoke(attachment_.codec(), [&](auto* st) { handle->rollback(st); });
    });
}

} // namespace fb
