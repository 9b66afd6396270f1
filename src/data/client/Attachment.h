#pragma once

#include "data/client/Handle.h"
#include "data/client/TextCodec.h"
#include "data/client/TypeBinding.h"

#include <QByteArray>
#include <QString>

namespace fb {

// One attachment to a database; detached when destroyed.
class Attachment {
public:
    enum class Mode { Existing, Create };

    // `dpb` is a complete database parameter buffer (version byte first, see
    // ParameterBuffers.h), which says that the name is UTF-8; `codec` is the connection's
    // character set, used for texts and error messages. Mode::Create creates the database first.
    Attachment(const QString& databaseName, const QByteArray& dpb, const TextCodec& codec,
               Mode mode = Mode::Existing);
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    // Detaches now; a failure is raised and the handle is released all the same.
    void detach();
    // Deletes the database and ends the attachment; raises when the server refuses.
    void dropDatabase();
    // Asks the server whether the attachment still stands; raises when it does not.
    void ping();
    // Asks the server to stop the request that runs on this attachment now: the call that
    // waits for it then fails with the server's "operation was cancelled". Meant to be called
    // from another thread while the attachment's own thread waits; never raises.
    void cancelOperation() noexcept;
    // Closes the attachment's link to the server at once, from another thread too: a call that
    // waits for the server fails at once, and the server rolls back what was not committed
    // when it sees the link gone. Only detach() is left to do. Never raises.
    void abortConnection() noexcept;

    Firebird::IAttachment* handle() const { return handle_.get(); }
    const TextCodec& codec() const { return codec_; }
    // Dialect in which statements are prepared: the database's own when below 3.
    unsigned dialect() const { return dialect_; }
    // The major version of the server's engine (3, 4, ...; 0 when it does not say).
    int serverMajorVersion() const { return serverMajorVersion_; }
    // How the server describes the types of Firebird 4 to the loaded client library.
    detail::NewTypes newTypes() const { return newTypes_; }
    // For NewTypes::Legacy: which described columns are really of the new types.
    detail::LegacyTypeResolver& legacyTypes() { return legacyTypes_; }

private:
    void readDialect();

    detail::Handle<Firebird::IAttachment> handle_;
    TextCodec codec_;
    unsigned dialect_ = 3;
    int serverMajorVersion_ = 0;
    detail::NewTypes newTypes_ = detail::NewTypes::None;
    detail::LegacyTypeResolver legacyTypes_;
};

} // namespace fb
