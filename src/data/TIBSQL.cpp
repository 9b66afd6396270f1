#include "TIBSQL.h"

#include "DbError.h"

namespace fb {

void TIBSQL::setSQL(const QString& text) {
    statement_.reset();
    sql_ = text;
}

void TIBSQL::Prepare() {
    database_.attachment();                                // raises when not connected
    Transaction& transaction = transaction_.transaction(); // raises when not active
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
    statement_->execute(transaction_.transaction());
    if (statement_->isSelect())
        statement_->fetch();
}

FieldValue TIBSQL::FieldByName(const QString& name) const {
    const int index = statement_ ? statement_->columnIndex(name) : -1;
    if (index < 0)
        throw DbError(QStringLiteral("Полето %1 не е намерено").arg(name));
    return statement_->column(index);
}

void TIBSQL::Close() {
    if (statement_)
        statement_->closeCursor();
}

} // namespace fb
