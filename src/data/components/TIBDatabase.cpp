/*
 * Owns one server attachment. Open creates it from DatabaseName, plus a parameter buffer and a
 * codec built from Params, between the two connect callbacks. Close, TestConnected and
 * attachment() then work on that pointer, and its presence alone means connected.
 */
#include "TIBDatabase.h"

#include "data/client/DbError.h"
#include "data/client/ErrorTexts.h"
#include "data/client/ParameterBuffers.h"

namespace fb {

namespace {

// The first line whose key before '=' matches case-insensitively wins. Its value is returned
// untrimmed, and no match gives an empty string.
QString paramValue(const QStringList& params, const QString& key) {
    for (const QString& line : params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

} // namespace

QByteArray TIBDatabase::databaseParameterBuffer() const {
    return fb::databaseParameterBuffer(Params);
}

TextCodec TIBDatabase::codec() const {
    const QString charset = paramValue(Params, QStringLiteral("lc_ctype"));
    return TextCodec(charset.isEmpty() ? QStringLiteral("NONE") : charset);
}

void TIBDatabase::Open() {
    if (Connected())
        return;
    if (BeforeConnect)
        BeforeConnect();
    attachment_ = std::make_unique<Attachment>(DatabaseName, databaseParameterBuffer(), codec());
    if (AfterConnect)
        AfterConnect();
}

void TIBDatabase::Close() {
    if (!attachment_)
        return;
    // The member is cleared before detach, so a detach that throws still leaves the object
    // disconnected.
    std::unique_ptr<Attachment> attachment = std::move(attachment_);
    attachment->detach();
}

bool TIBDatabase::TestConnected() const {
    if (!attachment_)
        return false;
    try {
        attachment_->ping();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

Attachment& TIBDatabase::attachment() const {
    if (!attachment_)
        throw DbError(texts::kNotConnected);
    return *attachment_;
}

} // namespace fb
