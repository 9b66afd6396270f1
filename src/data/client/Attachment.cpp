/*
 * Opens or creates a database attachment through the client library's provider, then asks the
 * server once for its SQL dialect, its engine version and how the new types are bound, and keeps
 * these for the attachment's life. Each call goes through invoke with the connection's codec.
 * detach and dropDatabase end the handle, while cancelOperation and abortConnection ask the server
 * to stop without raising.
 */
#include "Attachment.h"

#include "data/client/FbClient.h"
#include "data/client/ParameterBuffers.h"
#include "data/client/ServerAnswer.h"

#include <ibase.h>

#include <QtEndian>

namespace fb {

using namespace detail;

Attachment::Attachment(const QString& databaseName, const QByteArray& dpb, const TextCodec& codec, Mode mode)
    : codec_(codec) {
    const QByteArray name = databaseName.toUtf8();
    requireServerAnswers(name, kConnectTimeoutSeconds);
    handle_ = Handle(invoke(codec_, [&](auto* st) {
        const auto length = static_cast<unsigned>(dpb.size());
        const auto* bytes = reinterpret_cast<const unsigned char*>(dpb.constData());
        return mode == Mode::Create ? provider()->createDatabase(st, name.constData(), length, bytes)
                                    : provider()->attachDatabase(st, name.constData(), length, bytes);
    }));
    // Order matters: the dialect and version queries need the handle, and the type binding is
    // chosen from the version.
    readDialect();
    serverMajorVersion_ = detail::serverMajorVersion(handle_.get(), codec_);
    newTypes_ = setUpTypeBinding(handle_.get(), serverMajorVersion_, codec_);
}

void Attachment::readDialect() {
    const unsigned char items[] = {isc_info_db_sql_dialect, isc_info_end};
    unsigned char info[32] = {};
    invoke(codec_, [&](auto* st) { handle_->getInfo(st, sizeof items, items, sizeof info, info); });
    // A server that does not answer the item leaves the default dialect 3.
    if (info[0] != isc_info_db_sql_dialect)
        return;
    // A two-byte length, then the value in as many bytes, both little-endian.
    const unsigned length = qFromLittleEndian<quint16>(info + 1);
    unsigned value = 0;
    // At most four value bytes are taken, so the shifts stay within an unsigned. Example: length
    // bytes 01 00 and value byte 01 give dialect 1, while a value of 3 or more keeps 3.
    for (unsigned i = 0; i < length && i < 4; ++i)
        value |= static_cast<unsigned>(info[3 + i]) << (8 * i);
    if (value >= 1 && value < 3)
        dialect_ = value;
}

void Attachment::detach() {
    handle_.end(
        [&](Firebird::IAttachment* handle) { invoke(codec_, [&](auto* st) { handle->detach(st); }); });
}

namespace {

// fb_cancel_raise or fb_cancel_abort, from any thread. Never raises: without the client
// library there is nothing running to stop and no link to close.
void cancel(Firebird::IAttachment* attachment, int option) noexcept {
    try {
        QuietStatus status;
        // A null handle makes this a no-op.
        if (attachment)
            attachment->cancelOperation(&status, option);
    } catch (...) {
    }
}

} // namespace

void Attachment::cancelOperation() noexcept {
    cancel(handle_.get(), fb_cancel_raise);
}

void Attachment::abortConnection() noexcept {
    cancel(handle_.get(), fb_cancel_abort);
}

void Attachment::dropDatabase() {
    handle_.end(
        [&](Firebird::IAttachment* handle) { invoke(codec_, [&](auto* st) { handle->dropDatabase(st); }); });
}

void Attachment::ping() {
    invoke(codec_, [&](auto* st) { handle_->ping(st); });
}

} // namespace fb
