/*
 * Runs one SQL text through a single owned Statement. Prepare, or the first ParamByName or
 * ExecQuery, creates it on the running transaction; ExecQuery executes it and fetches a select's
 * first row, and the field readers look columns up in that row by name. setSQL and each new
 * Prepare destroy the old statement, so a TIBParam taken from it must not be used afterwards.
 */
#include "TIBSQL.h"

#include "data/client/BlobStream.h"
#include "data/client/DbError.h"
#include "data/client/ErrorTexts.h"

#include <QLocale>

namespace fb {

namespace {

// Text blobs are read whole in pieces of this size.
constexpr qint64 kBlobPiece = 65535;

} // namespace

void TIBSQL::setSQL(const QString& text) {
    statement_.reset();
    sql_ = text;
}

void TIBSQL::Prepare() {
    database_.attachment();                                // raises when not connected
    Transaction& transaction = transaction_.transaction(); // raises when not active
    // The old statement is released before the new one is built, so a failing build leaves the
    // object unprepared rather than holding the old text's statement.
    statement_.reset();
    statement_ = std::make_unique<Statement>(transaction, sql_);
}

TIBParam TIBSQL::ParamByName(const QString& name) {
    if (!statement_)
        Prepare();
    if (!statement_->hasParameter(name))
        throw DbError(texts::kParameterNotFound.arg(name));
    return TIBParam(*statement_, name);
}

void TIBSQL::ExecQuery() {
    if (!statement_)
        Prepare();
    statement_->execute(transaction_.transaction());
    if (statement_->isSelect())
        statement_->fetch();
}

FieldValue TIBSQL::FieldByName(const QString& name) const {
    // An unprepared object and an unknown column name both end in the same not-found error.
    const int index = statement_ ? statement_->columnIndex(name) : -1;
    if (index < 0)
        throw DbError(texts::kFieldNotFound.arg(name));
    return statement_->column(index);
}

QString TIBSQL::FieldAsString(const QString& name) const {
    const FieldValue value = FieldByName(name);
    if (value.isNull() || !value.column()->isBlob())
        return value.asString();
    BlobReadStream stream(transaction_.transaction(), value.blobId(), false);
    if (value.column()->subType != 1)
        return QStringLiteral("(двоични данни, %1 байта)")
            .arg(QLocale(QLocale::Bulgarian).toString(stream.totalLength()));
    // The server hands a text blob over in the connection's character set.
    QByteArray text;
    QByteArray piece(kBlobPiece, Qt::Uninitialized);
    // Reads until read returns zero or less, appending only the bytes got from each piece.
    for (qint64 got; (got = stream.read(piece.data(), kBlobPiece)) > 0;)
        text.append(piece.constData(), got);
    return statement_->codec().decode(text);
}

void TIBSQL::Close() {
    if (statement_)
        statement_->closeCursor();
}

} // namespace fb
