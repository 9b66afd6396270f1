#pragma once

#include "data/client/Attachment.h"
#include "data/client/Handle.h"

#include <QByteArray>

namespace fb {

// One transaction on an attachment, started by the constructor. Only an explicit commit
// commits: a transaction still active when destroyed is rolled back.
class Transaction {
public:
    Transaction(Attachment& attachment, const QByteArray& tpb);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commitRetaining();
    void rollbackRetaining();
    // Both end the transaction; the handle is gone afterwards even when they fail.
    void commit();
    void rollback();

    bool active() const { return static_cast<bool>(handle_); }
    Firebird::ITransaction* handle() const { return handle_.get(); }
    Attachment& attachment() const { return attachment_; }

private:
    Attachment& attachment_;
    detail::Handle<Firebird::ITransaction> handle_;
};

} // namespace fb
