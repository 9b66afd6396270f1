/*
 * Owns at most one Transaction on the database's attachment. StartTransaction creates it, the
 * retaining calls keep it running, and Commit and Rollback end it and release it. The helper rules
 * combine these for the callers' units of work.
 */
#include "TIBTransaction.h"

#include "data/client/DbError.h"
#include "data/client/ErrorTexts.h"
#include "data/client/ParameterBuffers.h"

namespace fb {

QByteArray TIBTransaction::transactionParameterBuffer() const {
    return fb::transactionParameterBuffer(Params);
}

void TIBTransaction::StartTransaction() {
    if (Active())
        throw DbError(texts::kTransactionActive);
    // Releases an earlier transaction object that is no longer active before a new one is started.
    transaction_.reset();
    transaction_ = std::make_unique<Transaction>(database_.attachment(), transactionParameterBuffer());
}

Transaction& TIBTransaction::transaction() const {
    if (!Active())
        throw DbError(texts::kTransactionNotActive);
    return *transaction_;
}

void TIBTransaction::CommitRetaining() {
    transaction().commitRetaining();
}

void TIBTransaction::RollbackRetaining() {
    transaction().rollbackRetaining();
}

void TIBTransaction::Commit() {
    transaction().commit();
    // Reached only when commit did not throw; a failed commit leaves the object in place.
    transaction_.reset();
}

void TIBTransaction::Rollback() {
    transaction().rollback();
    transaction_.reset();
}

void TIBTransaction::startIfInactive() {
    if (!Active())
        StartTransaction();
}

void TIBTransaction::commitRetainingIfActive() {
    if (Active())
        CommitRetaining();
}

void TIBTransaction::rollbackRetainingQuietly() noexcept {
    try {
        if (Active())
            RollbackRetaining();
    } catch (...) {
    }
}

} // namespace fb
