/*
 * Runs one SQL text through a Statement that ParamByName and ExecQuery prepare on first use, which
 * needs a connected database and an active transaction. ExecQuery leaves a select on its first
 * row. FieldByName swaps a non-null blob column for text: a text blob's whole content, or a note
 * of a binary blob's size. That text is cached per column index until the next execution, Close,
 * Prepare or new SQL.
 */
#include "TIBSQL.h"

#include "BlobStream.h"
#include "DbError.h"

#include <QLocale>

namespace fb {

namespace {

// Text blobs are read whole in pieces of this size.
constexpr qint64 kBlobPiece = 65535;

} // namespace

void TIBSQL::setSQL(const QString& text) {
    // Dropping the statement makes the next ParamByName or ExecQuery prepare the new text.
    blobs_.clear();
    statement_.reset();
    sql_ = text;
}

void TIBSQL::Prepare() {
    database_.attachment();                                // raises when not connected
    Transaction& transaction = transaction_.transaction(); // raises when not active
    blobs_.clear();
    statement_.reset();
    statement_ = std::make_unique<Statement>(transaction, sql_);
}

TIBParam TIBSQL::ParamByName(const QString& name) {
    if (!statement_)
        Prepare();
    if (!statement_->hasParameter(name))
        throw DbError(QStringLiteral("Параметърът %1 не е намерен").arg(name));
    return TIBParam(*statement_, name);
}

void TIBSQL::ExecQuery() {
    if (!statement_)
        Prepare();
    // A new execution brings new rows, so blob texts read for the previous row no longer apply.
    blobs_.clear();
    statement_->execute(transaction_.transaction());
    // The first row is made current, so FieldByName works right after ExecQuery.
    if (statement_->isSelect())
        statement_->fetch();
}

FieldValue TIBSQL::FieldByName(const QString& name) const {
    const int index = statement_ ? statement_->columnIndex(name) : -1;
    if (index < 0)
        throw DbError(QStringLiteral("Полето %1 не е намерено").arg(name));
    const FieldValue value = statement_->column(index);
    if (value.isNull() || !value.column()->isBlob())
        return value;
    const BlobAsText& blob = blobAsText(index);
    return FieldValue(&blob.column, blob.text.constData(), static_cast<int>(blob.text.size()),
                      &statement_->codec());
}

const TIBSQL::BlobAsText& TIBSQL::blobAsText(int index) const {
    const auto known = blobs_.find(index);
    if (known != blobs_.end())
        return known->second;
    BlobAsText blob{statement_->columnInfo(index), {}};
    // Inlined makes kind() and isText() treat the column as text, so the bytes stored below are
    // read as characters, not as a blob id.
    blob.column.blobInlined = true;
    BlobReadStream stream(transaction_.transaction(), statement_->column(index).blobId(), false);
    if (blob.column.subType == 1) {
        // The server hands a text blob over in the connection's character set.
        QByteArray piece(kBlobPiece, Qt::Uninitialized);
        for (qint64 got; (got = stream.read(piece.data(), kBlobPiece)) > 0;)
            blob.text.append(piece.constData(), got);
    } else {
        const QString description = QStringLiteral("(двоични данни, %1 байта)")
                                        .arg(QLocale(QLocale::Bulgarian).toString(stream.totalLength()));
        // When the connection's character set cannot hold the description, the plain marker is
        // stored instead.
        if (!statement_->codec().encode(description, blob.text))
            blob.text = QByteArrayLiteral("(BLOB)");
    }
    stream.close();
    // A second FieldByName on the same column reuses this entry and does not reopen the blob.
    return blobs_.emplace(index, std::move(blob)).first->second;
}

void TIBSQL::Close() {
    blobs_.clear();
    if (statement_)
        statement_->closeCursor();
}

} // namespace fb
