#pragma once

#include "data/client/Attachment.h"
#include "data/client/TextCodec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace fb {

// The component layer's connection, with before- and after-connect events.
class TIBDatabase {
public:
    QString DatabaseName;
    // "user_name=...", "password=...", "lc_ctype=..." lines, sent in this order.
    QStringList Params;
    std::function<void()> BeforeConnect;
    std::function<void()> AfterConnect;

    TIBDatabase() = default;
    TIBDatabase(const TIBDatabase&) = delete;
    TIBDatabase& operator=(const TIBDatabase&) = delete;

    // Runs BeforeConnect, attaches, runs AfterConnect. Does nothing when connected.
    void Open();
    void Close();
    bool Connected() const { return attachment_ != nullptr; }
    // Whether the server still answers on the connection (one round trip); never raises.
    bool TestConnected() const;

    // The database parameter buffer built from Params (exposed for tests).
    QByteArray databaseParameterBuffer() const;
    TextCodec codec() const;

    // Stops the server's work for the statement running now (see Attachment); from another
    // thread too, as long as this thread neither opens nor closes the connection meanwhile.
    void CancelOperation() noexcept {
        if (attachment_)
            attachment_->cancelOperation();
    }

    // Closes the connection's link to the server at once (see Attachment), under the same
    // rule as CancelOperation: for an end that must not wait for the server. Close() is then
    // all that is left.
    void AbortConnection() noexcept {
        if (attachment_)
            attachment_->abortConnection();
    }

    // The attachment; raises DbError when not connected.
    Attachment& attachment() const;

private:
    std::unique_ptr<Attachment> attachment_;
};

} // namespace fb
