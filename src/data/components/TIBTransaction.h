#pragma once

#include "data/client/Transaction.h"
#include "data/components/TIBDatabase.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

namespace fb {

// The component layer's transaction. Only Commit commits: destroyed while active, it rolls
// back (whoever wants the work kept commits it explicitly, as the data module does at exit).
class TIBTransaction {
public:
    // Transaction parameters, one per line, e.g. "read_committed", "rec_version", "nowait".
    QStringList Params;

    explicit TIBTransaction(TIBDatabase& database) : database_(database) {}
    TIBTransaction(const TIBTransaction&) = delete;
    TIBTransaction& operator=(const TIBTransaction&) = delete;

    bool Active() const { return transaction_ && transaction_->active(); }
    // Raises when already active.
    void StartTransaction();
    void CommitRetaining();
    void RollbackRetaining();
    void Commit();
    void Rollback();

    // The rules the programs apply around every unit of work:
    // starts the transaction unless it is already running;
    void startIfInactive();
    // commits retaining when the transaction is running;
    void commitRetainingIfActive();
    // rolls back retaining when it is running, on a path that is already failing: a failure
    // of the rollback itself (a lost connection) is dropped, the first error is the one told.
    void rollbackRetainingQuietly() noexcept;

    // The transaction parameter buffer built from Params (exposed for tests).
    QByteArray transactionParameterBuffer() const;

    TIBDatabase& database() const { return database_; }
    // The running transaction; raises DbError when none is active.
    Transaction& transaction() const;

private:
    TIBDatabase& database_;
    std::unique_ptr<Transaction> transaction_;
};

} // namespace fb
